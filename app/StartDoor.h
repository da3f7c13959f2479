#pragma once

#include <string>
#include <vector>

namespace velmora {

// Replaces this process with "velmora-door" from the executable's own folder, giving it args
// (argv[0] becomes that path). lockFd, when not -1, is a held lock the door inherits and lets go
// once it listens for files (its number travels in VELMORA_DOOR_LOCK_FD). Returns only when that
// fails: then it has printed why, naming the path, and the result is the exit status (1).
int StartDoor(const std::vector<std::string>& args, int lockFd = -1);

// `velmora [FILE...]`: hands the files (made absolute against the current folder) to the door of
// this user and configuration folder when one runs, else starts one with them. With no files and a
// door running, nothing happens. Returns the exit status.
int OpenInDoor(const std::vector<std::string>& files);

} // namespace velmora

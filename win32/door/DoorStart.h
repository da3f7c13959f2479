#pragma once

#include <string>
#include <vector>

namespace velmora::win32 {

// The door's start: the pipe name for the configuration folder in use; HandToRunningDoor sends
// `files` to a door already running for that folder (true: delivered or, with no files, one runs —
// this process must then end); DoorClaim makes this process the one door (false: another has it).
std::string DoorPipeName();

// False with `error` empty: no door runs. False with `error` set: a door runs but did not take the
// files, or they could not be sent (error names why). A door that has claimed the folder but does
// not listen yet is waited for (up to 10 s), so of two doors starting at once one hands over.
bool HandToRunningDoor(const std::vector<std::string>& files, std::string& error);

// One door per user and configuration folder: a named mutex of the session ("Local\…") whose name
// carries the user's SID and the folder, held until this object goes.
class DoorClaim {
public:
    DoorClaim() = default;
    ~DoorClaim();
    DoorClaim(const DoorClaim&) = delete;
    DoorClaim& operator=(const DoorClaim&) = delete;

    // True when this process is now the door (or already was); false when another process is.
    bool Claim();

private:
    void* m_mutex = nullptr;
};

// The claim's name for a configuration folder.
std::string DoorClaimName(const std::string& configDir);

} // namespace velmora::win32

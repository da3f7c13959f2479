#pragma once

namespace velmora {

// Replaces this process with "velmora-door" from the executable's own folder, handing on argv
// (argv[0] becomes that path). Returns only when that fails: then it has printed why, naming
// the path, and the result is the exit status (1).
int StartDoor(char** argv);

} // namespace velmora

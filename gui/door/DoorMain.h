#pragma once

namespace velmora {

// Runs the door until it is closed; returns the process exit status.
int RunDoor(int argc, char** argv);

} // namespace velmora

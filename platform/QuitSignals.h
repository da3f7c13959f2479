#pragma once

namespace velmora {

// The signals by which a session asks a program to end (SIGTERM, SIGHUP). From this call on,
// each of them makes the returned descriptor readable instead of ending the process at once, so
// the program can end the way its own exit does. Returns -1 when they cannot be caught.
int CatchQuitSignals();

// Empties the descriptor once it was found readable.
void DrainQuitSignals(int fd);

} // namespace velmora

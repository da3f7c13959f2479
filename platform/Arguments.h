#pragma once

#include <string>
#include <vector>

namespace velmora {

// The program's arguments in UTF-8, argv[0] first. On Windows argv holds them in the ANSI code
// page, which cannot carry every name: they are taken from the wide command line instead.
std::vector<std::string> ProgramArguments(int argc, char** argv);

} // namespace velmora

#pragma once

#include <string>

namespace velmora {

// What both systems' choice of the configuration folder uses.

// dir ending in "/" (on Windows also with its backslashes as slashes).
std::string WithSlash(std::string dir);

// True when dir holds a "Server" folder or a "settings.ini" file, under any letter case: a
// portable copy keeps its files beside the executable.
bool HoldsPortableFiles(const std::string& dir);

} // namespace velmora

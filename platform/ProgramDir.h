#pragma once

#include <string>

namespace velmora {

// The folder that holds the running executable, with a trailing "/".
std::string ExecutableDir();

// The program's home: the configuration folder of ConfigDir.h, where the settings file and the
// account folder live. The name stays because every caller means "where our files are".
std::string ProgramDir();

} // namespace velmora

#pragma once

#include <string>

namespace velmora {

// The executable's folder with a trailing "/", or $VELMORA_HOME (with "/" added) when set.
std::string ProgramDir();

} // namespace velmora

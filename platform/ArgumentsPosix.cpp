/*
 * Copies argv into strings byte for byte, without any conversion.
 */
#include "platform/Arguments.h"

namespace velmora {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

} // namespace velmora

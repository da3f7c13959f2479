#pragma once

#include <string>

namespace velmora {

// One argument written into a Windows command line so that CommandLineToArgvW (and the C runtime's
// own parser) gives it back exactly: as it is when it has no blank or quote, else in quotes with
// the backslashes before a quote and before the closing quote doubled. Empty becomes "".
std::string QuoteWindowsArgument(const std::string& argument);

} // namespace velmora

#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The program's UTF-8 and the UTF-16 of the Windows API, converted at the edge of each call.
// Text that is not valid UTF-8 (or UTF-16) gives U+FFFD where it breaks, never a shorter string.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// The message of a Windows error code, in UTF-8, without the trailing line break.
std::string SystemErrorText(unsigned long code);

} // namespace velmora

#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Text from outside the program (a server's reply, a certificate's names) made safe to show on a
// terminal or in a window, where control characters could move the cursor, retitle the window or
// write the clipboard. Valid UTF-8 stays as it is, Japanese included; a tab becomes a space; every
// other control character (C0 such as ESC and BEL, DEL, and C1 U+0080 to U+009F) and each byte
// that is not part of valid UTF-8 becomes "?", so what was there stays visible. The result is
// never longer than the text.
std::string PrintableText(std::string_view text);

} // namespace velmora

#pragma once

#include <string>

namespace velmora {

// The bytes that go on the wire for a path argument ("CWD", "STOR"): UTF-8 as it is when the
// server speaks UTF-8, else Shift-JIS (what servers without UTF-8 have always received).
// Throws Error for text that would break the command line (CR, LF, NUL) or that Shift-JIS
// cannot hold; `what` names the argument in the message.
std::string EncodeRemoteName(const std::string& utf8, bool serverUtf8, const std::string& what);

} // namespace velmora

#pragma once

namespace velmora {

// The value of one hexadecimal digit, either case; -1 when `c` is none.
int HexDigit(char c);

} // namespace velmora

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The program speaks UTF-8; its files speak the Japanese ANSI code page (Shift-JIS, CP932).
// These two functions are the only crossing between them.

// The ANSI bytes of a UTF-8 text, or nothing when the text holds a character the code page
// cannot hold (or is not valid UTF-8). Never substitutes "?".
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);

// The UTF-8 form of ANSI bytes. A byte sequence that is not Shift-JIS (a damaged file, a value
// decrypted with the wrong key) becomes U+FFFD per bad byte, so reading never fails and a text
// that came out wrong cannot be written back unnoticed: U+FFFD has no Shift-JIS form.
std::string AnsiToUtf8(std::string_view ansi);

// True for the first byte of a Shift-JIS double-byte character.
constexpr bool IsAnsiLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

} // namespace velmora

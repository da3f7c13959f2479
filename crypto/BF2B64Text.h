#pragma once

#include "crypto/MemoryStream.h"

#include <cstdint>
#include <string>

namespace velmora {

// The credential codec: Blowfish in CBC mode with PadWithCount padding, written as Base64.
// Strings are byte strings (Shift-JIS for Japanese text); every byte value is carried. The IV's
// byte i is bits 8i to 8i+7 of iv. Each call keys its own cipher, so calls are independent.

// Sets text to the cipher text of plain (its previous content is replaced). An empty key throws
// velmora::Error.
void EncryptText(const std::string& key, const std::string& plain, std::string& text, std::uint64_t iv);

// Appends the plain bytes of text to plain. Throws velmora::Error "Assertion failure" when the
// decoded length is not a whole number of blocks; then nothing is appended. A wrong key or
// damaged text of a valid length decrypts to other bytes without error.
void DecryptText(const std::string& key, const std::string& text, std::string& plain, std::uint64_t iv);

// Sets text to the RFC 4648 Base64 form ("=" padding, no line breaks) of up to count bytes read
// from stream at its position.
void Base64Encode(MemoryStream& stream, int count, std::string& text);

// Writes the bytes decoded from text to stream and returns their number. Lenient: only whole
// groups of four characters are read (one to three trailing characters are ignored), characters
// outside the alphabet count as 0, and a "=" in the third or fourth place shortens its group.
int Base64Decode(MemoryStream& stream, const std::string& text);

} // namespace velmora

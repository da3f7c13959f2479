/*
 * Joins an account's address prefix and a stored name, percent-encoding the server's bytes on
 * request.
 */
#include "app/upload/PublicAddress.h"

namespace velmora {

std::string PercentEncodeSegment(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        // Plain char may be signed, and a negative value would index before kHex. Byte 0xE3 gives
        // 14 and 3, so it is written as %E3; a space, 0x20, becomes %20.
        const unsigned char b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            text += c;
        } else {
            text += '%';
            text += kHex[b >> 4];
            text += kHex[b & 0x0f];
        }
    }
    return text;
}

std::string PublicAddress(const std::string& prefix, const std::string& storedName, bool encode,
                          const std::string& serverBytes)
{
    return prefix + (encode ? PercentEncodeSegment(serverBytes) : storedName);
}

} // namespace velmora

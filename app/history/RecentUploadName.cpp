/*
 * Turns an upload's address into the text of a numbered menu item. AddressOwnName cuts out the
 * last path part and decodes it, going back to the raw part when the decoded bytes are not
 * well-formed UTF-8. RecentUploadCaption then puts the digit and its access key mark in front of
 * the name it is given.
 */
#include "app/history/RecentUploadName.h"

#include "platform/HexDigit.h"

#include <string_view>

namespace velmora {
namespace {

// "%XX" escapes turned into their bytes; a "%" not followed by two hex digits stays as it is.
std::string PercentDecoded(std::string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist, so a "%4" at the end is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += text[i];
    }
    return bytes;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool IsUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned min = 0;
        unsigned code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            // min is the smallest code that needs this length. The bytes C0 80 decode to 0, below
            // 0x80, and are refused as overlong.
            length = 2, min = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = lead & 0x07;
        } else {
            // Catches a continuation byte in lead position (0x80 to 0xBF) and leads from 0xF8 up.
            return false;
        }
        // A sequence cut off by the end is refused before the loop below could read past it.
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E3 81 82 goes 3, 193, 12354, which is U+3042.
            code = (code << 6) | (next & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

std::string AddressOwnName(const std::string& address)
{
    // Without a slash, npos + 1 wraps to 0 and the whole address is taken.
    const std::string last = address.substr(address.find_last_of('/') + 1);
    if (last.empty())
        return address;
    const std::string decoded = PercentDecoded(last);
    return IsUtf8(decoded) ? decoded : last;
}

std::string RecentUploadCaption(std::size_t index, const std::string& ownName)
{
    // Index 0 gives "&1". Index 9 gives "1&0", which shows as 10 and is chosen with the 0 key.
    std::string caption = index < 9 ? "&" + std::to_string(index + 1) : "1&0";
    caption += ' ';
    for (const char c : ownName) {
        if (c == '&')
            caption += '&';
        caption += c;
    }
    return caption;
}

} // namespace velmora

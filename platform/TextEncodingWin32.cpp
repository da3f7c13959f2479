// Windows form of the text conversion: the system's own code page 932 through UTF-16.
#include "platform/TextEncoding.h"

#include "platform/WideText.h"

#include <windows.h>

namespace velmora {
namespace {

constexpr UINT kAnsiCodePage = 932;

// The UTF-16 of one Shift-JIS character of length bytes, or nothing when it is not one.
bool DecodeOne(const char* bytes, int length, std::wstring& out)
{
    wchar_t wide[2];
    const int n = ::MultiByteToWideChar(kAnsiCodePage, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
    if (n <= 0)
        return false;
    out.append(wide, static_cast<std::size_t>(n));
    return true;
}

// Windows' table for code page 932 gives lone bytes 0x80, 0xA0 and 0xFD to 0xFF characters of
// their own (U+0080, U+F8F0 to U+F8F3); Shift-JIS has none, and the files must read the same
// everywhere. Only ASCII and half-width katakana stand alone.
bool IsAnsiSingleByte(unsigned char c) { return c < 0x80 || (c >= 0xA1 && c <= 0xDF); }

// True when bytes are whole Shift-JIS characters only (no lone byte of the list above).
bool IsShiftJis(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (IsAnsiLeadByte(c))
            ++i;
        else if (!IsAnsiSingleByte(c))
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> Utf8ToAnsi(std::string_view utf8)
{
    if (utf8.empty())
        return std::string();
    const int inSize = static_cast<int>(utf8.size());
    const int wideSize = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inSize, nullptr, 0);
    if (wideSize <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inSize, wide.data(), wideSize);
    // No best-fit mapping and no default character: a character the code page cannot hold is
    // refused, never written as "?" or as a look-alike.
    BOOL usedDefault = FALSE;
    const int outSize = ::WideCharToMultiByte(kAnsiCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, nullptr, 0,
                                              nullptr, &usedDefault);
    if (outSize <= 0 || usedDefault)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(outSize), '\0');
    usedDefault = FALSE;
    ::WideCharToMultiByte(kAnsiCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, out.data(), outSize, nullptr,
                          &usedDefault);
    if (usedDefault || !IsShiftJis(out))
        return std::nullopt;
    return out;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    std::wstring wide;
    wide.reserve(ansi.size());
    std::size_t i = 0;
    while (i < ansi.size()) {
        const auto c = static_cast<unsigned char>(ansi[i]);
        if (IsAnsiLeadByte(c) && i + 1 < ansi.size() && DecodeOne(ansi.data() + i, 2, wide)) {
            i += 2;
            continue;
        }
        if (IsAnsiSingleByte(c) && DecodeOne(ansi.data() + i, 1, wide)) {
            ++i;
            continue;
        }
        // A byte that starts no Shift-JIS character: one replacement character, then go on.
        wide += L'\xFFFD';
        ++i;
    }
    return WideToUtf8(wide);
}

} // namespace velmora

/*
 * Converts between UTF-8 and UTF-16 in two passes, the first to measure and the second to fill,
 * and turns Windows error codes into trimmed UTF-8 messages through the same conversion.
 */
#include "platform/WideText.h"

#include <windows.h>

namespace velmora {

std::wstring Utf8ToWide(std::string_view utf8)
{
    // The API rejects a zero length, so empty text returns early.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

std::string WideToUtf8(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::string SystemErrorText(unsigned long code)
{
    wchar_t* buffer = nullptr;
    // FormatMessageW allocates the buffer itself, to be released with LocalFree; IGNORE_INSERTS
    // leaves placeholders such as %1 as they are, since no arguments are passed.
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n > 0 ? WideToUtf8(std::wstring_view(buffer, n)) : std::string();
    if (buffer != nullptr)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // With no message text left, the number stands in: code 12345 gives "エラー 12345".
    if (text.empty())
        text = "エラー " + std::to_string(code);
    return text;
}

} // namespace velmora

// The comparisons of names that every platform shares.
#include "platform/FileSystem.h"

#include <algorithm>

namespace velmora {
namespace {

// Bytes from 0x80 up stay as they are, so accented letters in UTF-8 keep their case.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the subtraction would wrap around for a longer suffix.
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool LessNoCase(std::string_view a, std::string_view b)
{
    // Unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
    const auto folded = [](char c) { return static_cast<unsigned char>(FoldAscii(c)); };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (folded(a[i]) != folded(b[i]))
            return folded(a[i]) < folded(b[i]);
    if (a.size() != b.size())
        return a.size() < b.size();
    // Names that differ only in case still get a fixed order, "A" before "a".
    return a < b;
}

} // namespace velmora

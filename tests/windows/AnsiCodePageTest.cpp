// The files' code page on Windows: text Shift-JIS holds is written as its bytes, and text it cannot
// hold is refused, never replaced by "?" or by a look-alike (Windows' "best fit" would turn "é"
// into "e" without a word).
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace velmora;

namespace velmora::test {

struct TextCase {
    const char* what;
    std::string utf8;
    std::optional<std::string> ansi; // nothing: refused
};

// Failures name the row.
void PrintTo(const TextCase& row, std::ostream* out) { *out << row.what; }

const TextCase kTexts[] = {
    {"ASCII", "host=ftp.example.jp", "host=ftp.example.jp"},
    {"kanji", "日本語", "\x93\xfa\x96\x7b\x8c\xea"},
    {"half-width katakana", "ｱｲｳ", "\xb1\xb2\xb3"},
    {"a full-width tilde (code page 932's own)", "～", "\x81\x60"},
    {"a circled digit (NEC's row 13)", "①", "\x87\x40"},
    {"an accented Latin letter", "café", std::nullopt},
    {"a German sharp s", "Straße", std::nullopt},
    {"the euro sign", "5€", std::nullopt},
    {"a Korean syllable", "한", std::nullopt},
    {"outside the basic plane", "😀", std::nullopt},
    {"the replacement character", "\xef\xbf\xbd", std::nullopt},
    {"a C1 control character (Windows' table has a lone byte for it)", "\xc2\x80", std::nullopt},
    {"a private-use character (Windows' table has a lone byte for it)", "\xef\xa3\xb0", std::nullopt},
    {"broken UTF-8", "\xe6\x97", std::nullopt},
};

class AnsiCodePage : public ::testing::TestWithParam<TextCase> {};

} // namespace velmora::test

using namespace velmora::test;

TEST_P(AnsiCodePage, HoldsOrRefusesText)
{
    const TextCase& text = GetParam();
    EXPECT_EQ(Utf8ToAnsi(text.utf8), text.ansi);
    if (text.ansi) {
        EXPECT_EQ(AnsiToUtf8(*text.ansi), text.utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, AnsiCodePage, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return "t" + std::to_string(info.index); });

// Bytes that are no Shift-JIS come back as one U+FFFD each, so they cannot be written back unseen.
TEST(AnsiCodePage, BrokenBytesReadAsReplacementCharacters)
{
    EXPECT_EQ(AnsiToUtf8("a\x81"), "a\xef\xbf\xbd");
    EXPECT_EQ(AnsiToUtf8("\x81 z"), "\xef\xbf\xbd z");
    // Lone bytes that start no Shift-JIS character, though Windows' table maps them.
    EXPECT_EQ(AnsiToUtf8("\x80\xa0\xfd\xfe\xff"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

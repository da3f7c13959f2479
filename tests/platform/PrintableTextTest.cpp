/*
 * Feeds server-style messages and raw bytes to PrintableText and compares the text that comes
 * back. Each table row becomes a test of its own, named after its description. The rows cover text
 * that must pass unchanged, control characters in their one-byte and UTF-8 forms, and bytes that
 * are not valid UTF-8.
 */
#include "platform/PrintableText.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The strings are std::string because one input holds a NUL byte, which a plain C string would end
// at.
struct PrintableCase {
    const char* what;
    std::string in;
    std::string out;
};

class PrintableTextTable : public testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTextTable, KeepsWhatPrintsAndNothingThatControlsTheScreen)
{
    EXPECT_EQ(PrintableText(GetParam().in), GetParam().out);
}

// A control character becomes one "?", while the harmless rest of an escape sequence stays: ESC
// "[31m" gives "?[31m". C2 9B is one character and gives one "?", whereas invalid bytes give one
// each, so C0 AF ED A0 80 gives five. A tab becomes a blank. Literals such as "a\x9b" "2J" are
// split because the hex escape would otherwise swallow the "2".
INSTANTIATE_TEST_SUITE_P(Texts, PrintableTextTable,
                         testing::Values(PrintableCase{"plain", "530 Login incorrect.", "530 Login incorrect."},
                                         PrintableCase{"japanese", "550 ファイルがありません 🙂",
                                                       "550 ファイルがありません 🙂"},
                                         PrintableCase{"colour", "\x1b[31mred\x1b[0m", "?[31mred?[0m"},
                                         PrintableCase{"clipboard write", "a\x1b]52;c;ZXZpbA==\x07z",
                                                       "a?]52;c;ZXZpbA==?z"},
                                         PrintableCase{"c0 and del", std::string("a\0b\r\nc\x7f\x08", 8), "a?b??c??"},
                                         PrintableCase{"tab", "a\tb", "a b"},
                                         PrintableCase{"c1 as utf-8",
                                                       "a\xc2\x9b"
                                                       "2Jb\xc2\x85\xc2\xa0",
                                                       "a?2Jb?\xc2\xa0"},
                                         PrintableCase{"lone c1 byte",
                                                       "a\x9b"
                                                       "2J",
                                                       "a?2J"},
                                         PrintableCase{"shift-jis bytes", "\x83\x65\x83\x58\x83\x67", "?e?X?g"},
                                         PrintableCase{"overlong and surrogate", "\xc0\xaf\xed\xa0\x80", "?????"},
                                         PrintableCase{"cut character at the end", "ok\xe3\x81", "ok??"}),
                         [](const testing::TestParamInfo<PrintableCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, so "c1 as utf-8" becomes
                             // "c1_as_utf_8". Two descriptions that differ only in punctuation
                             // would collide.
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace velmora

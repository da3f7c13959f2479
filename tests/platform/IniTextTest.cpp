/*
 * Runs the INI text functions over tables of whole files held as strings, with every CR and LF
 * written out. Writing is checked by comparing the complete text after the change, reading by
 * looking up one key in one section. The later tests tie both to the name and value rules: a name
 * the check accepts is written and then read back, so the writer and the reader must agree on
 * where a double-byte character ends.
 */
#include "platform/IniText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace velmora;

namespace {

// Makes line ends visible in failure messages. CR becomes the two characters \r, and LF becomes \n
// followed by a real line break, so "a\r\nb" prints as "a\r\n" with "b" on the next line.
std::string Show(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n\n") : std::string(1, c);
    return out;
}

} // namespace

// Each row gives the whole file before and after, so a changed byte anywhere else fails the row
// too. Only the written line is rebuilt: "  HOST = old " becomes "HOST=new", which keeps the
// file's spelling but drops the blanks, while "extra = 1 " in a neighbouring line keeps its own.
TEST(IniText, WritingChangesOnlyTheKeyItsLineOrItsSection)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after; // after setting [Account] host=new
    } cases[] = {
        {"new file", "", "[Account]\r\nhost=new\r\n"},
        {"replaced where it stands", "[Account]\r\nhost=old\r\nid=x\r\n", "[Account]\r\nhost=new\r\nid=x\r\n"},
        {"names match without case, the file's spelling stays", "[ACCOUNT]\r\n  HOST = old \r\n",
         "[ACCOUNT]\r\nHOST=new\r\n"},
        {"appended after the last key, before blank lines, comments and the next section",
         "[Account]\r\nid=x\r\n\r\n; note\r\n[Other]\r\nk=v\r\n",
         "[Account]\r\nid=x\r\nhost=new\r\n\r\n; note\r\n[Other]\r\nk=v\r\n"},
        {"section without keys: right after its header", "[Account]\r\n; c\r\n", "[Account]\r\nhost=new\r\n; c\r\n"},
        {"missing section at the end", "[Other]\r\nk=v\r\n", "[Other]\r\nk=v\r\n[Account]\r\nhost=new\r\n"},
        {"last line without line break", "[Other]\r\nk=v", "[Other]\r\nk=v\r\n[Account]\r\nhost=new\r\n"},
        {"last key without line break", "[Account]\r\nid=x", "[Account]\r\nid=x\r\nhost=new\r\n"},
        {"last line ending in CR alone", "[Other]\r\nk=v\r", "[Other]\r\nk=v\r\n[Account]\r\nhost=new\r\n"},
        {"last key ending in CR alone", "[Account]\r\nid=x\r", "[Account]\r\nid=x\r\nhost=new\r\n"},
        {"LF file: other lines keep LF, the written one ends in CR LF", "[Account]\nhost=old\nid=x\n",
         "[Account]\nhost=new\r\nid=x\n"},
        {"same key in another section is not touched", "[Other]\r\nhost=keep\r\n[Account]\r\nid=x\r\n",
         "[Other]\r\nhost=keep\r\n[Account]\r\nid=x\r\nhost=new\r\n"},
        {"a commented key is not the key", "[Account]\r\n;host=old\r\nid=x\r\n",
         "[Account]\r\n;host=old\r\nid=x\r\nhost=new\r\n"},
        {"unknown keys, comments and lines before any section stay byte for byte",
         "; top \t\r\nstray\r\n[Account]\r\nextra = 1 \r\nhost=old\r\n[X]\r\n\r\n",
         "; top \t\r\nstray\r\n[Account]\r\nextra = 1 \r\nhost=new\r\n[X]\r\n\r\n"},
        {"the first section of a name counts", "[Account]\r\nid=1\r\n[Other]\r\n[Account]\r\nhost=2\r\n",
         "[Account]\r\nid=1\r\nhost=new\r\n[Other]\r\n[Account]\r\nhost=2\r\n"},
        {"the first key of a name counts", "[Account]\r\nhost=1\r\nhost=2\r\n", "[Account]\r\nhost=new\r\nhost=2\r\n"},
    };
    // Both sides pass through Show, so a mismatch that is only a lost CR can be read in the
    // output.
    for (const Case& c : cases)
        EXPECT_EQ(Show(ini::SetValue(c.before, "Account", "host", "new")), Show(c.after)) << c.what;
}

// Reading strips blanks around names and values, and then one matching pair of quotes, so blanks
// inside the quotes survive.
TEST(IniText, ReadingFindsTheValueAsStored)
{
    struct Case {
        const char* what;
        std::string file;
        // std::nullopt means the key is absent, which is a different result from the empty string
        // that "host=" gives.
        std::optional<std::string> value; // of [Account] host
    } cases[] = {
        {"CR LF", "[Account]\r\nhost=a\r\n", "a"},
        {"LF alone", "[Account]\nhost=a\n", "a"},
        {"no final line break", "[Account]\r\nhost=a", "a"},
        {"names without case", "[account]\r\nHOST=a\r\n", "a"},
        {"blanks around names and value", "  [ Account ]  \r\n\t host \t= \ta b \t\r\n", "a b"},
        {"double quotes", "[Account]\r\nhost=\" a \"\r\n", " a "},
        {"single quotes", "[Account]\r\nhost='a'\r\n", "a"},
        {"quotes that do not match stay", "[Account]\r\nhost=\"a'\r\n", "\"a'"},
        {"a lone quote stays", "[Account]\r\nhost=\"\r\n", "\""},
        {"\"=\" inside the value", "[Account]\r\nhost=a=b\r\n", "a=b"},
        {"empty value is present", "[Account]\r\nhost=\r\n", ""},
        {"comment", "[Account]\r\n;host=a\r\n", std::nullopt},
        {"other section", "[Other]\r\nhost=a\r\n", std::nullopt},
        {"before any section", "host=a\r\n[Account]\r\n", std::nullopt},
        {"line without \"=\"", "[Account]\r\nhost\r\n", std::nullopt},
        {"first key counts", "[Account]\r\nhost=1\r\nhost=2\r\n", "1"},
        {"first section counts", "[Account]\r\nid=1\r\n[Account]\r\nhost=2\r\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    // All rows ask for the same section and key, so only the file text decides the result.
    for (const Case& c : cases)
        EXPECT_EQ(ini::FindValue(c.file, "Account", "host"), c.value) << c.what;
}

TEST(IniText, DoubleByteNamesKeepBothBytes)
{
    // "ゾ" is 0x83 0x5D: its second byte is "]". "ア" (0x83 0x41) and "ヂ" (0x83 0x61) differ only
    // in what would be ASCII case.
    const std::string zo = "\x83\x5D";
    // The name is 83 5D 83 5D, then the real "]". A search for the first 5D byte would end the
    // name after one byte and miss the section.
    EXPECT_EQ(ini::FindValue("[" + zo + zo + "]\r\nk=v\r\n", zo + zo, "k"), "v");
    // The second bytes 41 and 61 are ASCII "A" and "a". Folding case byte by byte would make two
    // different characters equal.
    EXPECT_FALSE(ini::NamesEqual("\x83\x41", "\x83\x61"));
    // Single-byte letters still match without case when a double-byte character follows them.
    EXPECT_TRUE(ini::NamesEqual("ab\x83\x41", "AB\x83\x41"));
    // The 5D byte is allowed here because it is the second half of a character. The bare "]" in
    // the next check is refused.
    EXPECT_TRUE(ini::IsValidName(zo));
    EXPECT_FALSE(ini::IsValidName("a]"));
    EXPECT_FALSE(ini::IsValidName("a=b"));
    // A leading blank would be stripped on reading, so the name could not be found again.
    EXPECT_FALSE(ini::IsValidName(" a"));
    // A line feed would end the line early and leave "b" as a line of its own.
    EXPECT_FALSE(ini::IsValidValue("a\nb"));
    // The length 3 is needed: without it the string would end at the NUL and hold just "a".
    EXPECT_FALSE(ini::IsValidValue(std::string("a\0b", 3)));
}

// Found by fuzzing: a name the writer took could not be found again, or split its line.
TEST(IniText, EveryNameTheWriterTakesIsFoundAgain)
{
    // The name serves as both section and key below, so it has to survive before "]" as well as
    // before "=". A lead byte with nothing after it would take that delimiter as its second half.
    const struct {
        const char* what;
        std::string name;
        bool valid;
    } cases[] = {
        {"half a character at the end", "dir\xF6", false}, {"half a character alone", "\x81", false},
        {"line feed as second byte", "a\x81\n", false},    {"carriage return as second byte", "a\x81\rb", false},
        {"\"=\" as second byte", "a\x81=b", true},         {"\"]\" as second byte", "\x83\x5D", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini::IsValidName(c.name), c.valid) << c.what;
        // Refused names are not written; for them the verdict alone is checked.
        if (c.valid) {
            // The file starts with a foreign section, so the new one is appended and its header
            // has to be recognised after other lines.
            const std::string file = ini::SetValue("[Other]\r\nk=1\r\n", c.name, c.name, "v");
            EXPECT_EQ(ini::FindValue(file, c.name, c.name), "v") << c.what;
            // The old key must still be found, which fails if the new name disturbs the lines
            // before it.
            EXPECT_EQ(ini::FindValue(file, "Other", "k"), "1") << c.what;
        }
    }
}

// The limit counts bytes, but a cut may not fall inside a double-byte character. With 2046 letters
// and a two-byte character the total is 2048, so the whole character goes and 2046 remain. With
// 2045 letters it ends at 2047 and stays.
TEST(IniText, ValuesAreCutTo2047BytesWithoutSplittingACharacter)
{
    const std::string a2046(2046, 'a');
    const std::string kanji = "\x93\xFA"; // "日"
    struct Case {
        std::string value;
        std::size_t length;
    } cases[] = {
        {std::string(3000, 'x'), 2047},  {std::string(2047, 'x'), 2047},
        {a2046 + kanji, 2046},                         // the character would end at byte 2048
        {a2046.substr(1) + kanji, 2047},               // it ends at byte 2047 exactly
        {a2046 + "b" + kanji, 2047},     {"a\x93", 2}, // a lone lead byte at the end is kept
    };
    // Compares lengths only; the message prints the uncut length to tell the rows apart.
    for (const Case& c : cases)
        EXPECT_EQ(ini::CutValue(c.value).size(), c.length) << c.value.size();
}

/*
 * Converts between UTF-8 and Shift-JIS in both directions. Text that Shift-JIS can hold must
 * survive the round trip, and the two directions treat failure differently: encoding gives no
 * result at all, decoding puts in replacement characters.
 */
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(TextEncoding, JapaneseRoundTripsThroughShiftJis)
{
    struct Case {
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"", ""},
        {"abc\\~", "abc\\~"},
        {"テスト", "\x83\x65\x83\x58\x83\x67"},
        {"日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
        {"ｱｲｳ", "\xB1\xB2\xB3"},     // half-width katakana: one byte each
        {"①～", "\x87\x40\x81\x60"}, // CP932's own characters
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // Checking each direction against fixed bytes catches an error that a mere round trip would
    // cancel out.
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
        EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.utf8;
    }
}

TEST(TextEncoding, WhatShiftJisCannotHoldIsRefusedNotReplaced)
{
    // Covers characters without a Shift-JIS code as well as broken UTF-8, such as a character cut
    // after two of its three bytes.
    for (const std::string text : {"\xF0\x9F\x98\x80", "caf\xC3\xA9", "\xEF\xBF\xBD", "\xFF\xFE", "\xE3\x81"})
        EXPECT_EQ(Utf8ToAnsi(text), std::nullopt) << text;
}

TEST(TextEncoding, BytesThatAreNotShiftJisReadAsReplacementCharacters)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // The literal is split because "b" is a hex digit and would join the escape.
    EXPECT_EQ(AnsiToUtf8("a\x80"
                         "b"),
              "a" + fffd + "b");
    EXPECT_EQ(AnsiToUtf8("a\x93"), "a" + fffd); // a lead byte at the end
    // Each bad byte gets its own replacement character.
    EXPECT_EQ(AnsiToUtf8("\xFD\xFE\xFF"), fffd + fffd + fffd);
}

// The credential codec and its Base64 helpers.

#include "crypto/BF2B64Text.h"
#include "Vectors.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace velmora {
namespace {

using test::FromHex;
using test::ToHex;

// Checks a codec that enciphers a string in chained eight-byte blocks and writes the result as
// Base64, together with the two Base64 helpers beneath it. Small wrappers call the codec with a
// default key and IV, so that a test names just the argument it varies. Output conventions differ
// and the wrappers depend on them: encoding replaces the target text, while DecryptText appends to
// it. The Base64 helpers work through a MemoryStream, reading or writing at its current position
// and moving it on. Later tests cover damaged text, wrong keys and input outside the alphabet.
const std::string kKeyId = "Hq4Tz7mWkd2XbN9vRs$Lp3#Ej6GyUo1FcA8wVi5Qh$Ze0Mx#Bn7Tg2";
const std::string kKeyPass = "Kw5Dm2Pr8Vt#Lz1Qx7Ns4Hb$Yj9Ge3Cu6Fa0Wi#Om5Rk8Te$Bp2Xvh";
constexpr std::uint64_t kIv = 0x3161726F6D6C6556;

// The preset text shows that EncryptText replaces its output. If it appended, an empty plain text
// would give 16 + 12 = 28 characters and the length tests would fail.
std::string Encrypted(const std::string& plain, const std::string& key = kKeyId, std::uint64_t iv = kIv)
{
    std::string text = "previous content";
    EncryptText(key, plain, text, iv);
    return text;
}

// Must start from an empty string, because DecryptText appends to whatever is there.
std::string Decrypted(const std::string& text, const std::string& key = kKeyId, std::uint64_t iv = kIv)
{
    std::string plain;
    DecryptText(key, text, plain, iv);
    return plain;
}

// The returned count equals the stream size just because the stream starts empty; written into
// existing bytes, the two differ.
std::string Decoded(const std::string& text)
{
    MemoryStream stream;
    const int n = Base64Decode(stream, text);
    EXPECT_EQ(n, stream.Size());
    return stream.Bytes();
}

std::string Encoded(const std::string& bytes)
{
    MemoryStream stream(bytes);
    std::string text = "previous content";
    Base64Encode(stream, static_cast<int>(bytes.size()), text);
    return text;
}

// Built from the iterator range, so NUL bytes stay in the string.
std::string Bytes(const std::string& hex)
{
    const auto b = FromHex(hex);
    return std::string(b.begin(), b.end());
}

// Padding adds one to eight bytes, giving plain / 8 + 1 blocks, and Base64 turns each begun group
// of three bytes into four characters. For 16 plain bytes that is 24 cipher bytes and 32
// characters without "="; for 8 it is 16 bytes, one over a multiple of three, hence 24 characters
// with "==".
TEST(EncryptText, LengthOfTheText)
{
    const struct {
        int plain;
        std::size_t chars;
        const char* ending; // the "=" at its end
    } cases[] = {{0, 12, "="}, {1, 12, "="}, {7, 12, "="},  {8, 24, "=="}, {15, 24, "=="},
                 {16, 32, ""}, {23, 32, ""}, {24, 44, "="}, {31, 44, "="}, {32, 56, "=="}};
    for (const auto& c : cases) {
        const std::string text = Encrypted(std::string(static_cast<std::size_t>(c.plain), 'x'));
        EXPECT_EQ(text.size(), c.chars) << c.plain;
        // Counts the trailing "=": in 24 characters ending in "==" the last other character has
        // index 21, and 24 - 21 - 1 = 2.
        const std::size_t pads = text.size() - text.find_last_not_of('=') - 1;
        EXPECT_EQ(pads, std::strlen(c.ending)) << c.plain << ": " << text;
    }
}

TEST(EncryptText, RoundTripsEveryByte)
{
    const std::string cases[] = {
        "",
        "user",
        std::string("a\0b", 3),
        std::string(8, '\0'),
        "\x83\x65\x83\x58\x83\x67\x83\x86\x81\x5B\x83\x55", // "テストユーザ" in Shift-JIS
        "\x93\xFA\x96\x7B\x8C\xEA\x00\x70\x61\x73\x73",     // "日本語", NUL, "pass"
        std::string("\xFF\xFE\x01\x80", 4),
        std::string(100, '\x81'),
    };
    for (const auto& plain : cases) {
        // The one-character key is the shortest possible, as an empty one throws.
        for (const auto& key : {kKeyId, kKeyPass, std::string("k")}) {
            const std::string text = Encrypted(plain, key);
            EXPECT_EQ(Decrypted(text, key), plain) << ToHex(plain);
        }
    }
}

TEST(EncryptText, SameInputSameTextAndKeysDiffer)
{
    // Nothing random enters the text, so the key, the IV and the plain text determine it
    // completely.
    EXPECT_EQ(Encrypted("secret"), Encrypted("secret"));
    EXPECT_NE(Encrypted("secret", kKeyId), Encrypted("secret", kKeyPass));
    EXPECT_NE(Encrypted("secret", kKeyId, kIv), Encrypted("secret", kKeyId, kIv + 1));
}

// Eight pad bytes make one cipher block, and its 8 bytes take three Base64 groups, 12 characters.
TEST(EncryptText, EmptyPlainIsOneBlockOfPadding)
{
    const std::string text = Encrypted("");
    ASSERT_EQ(text.size(), 12u);
    EXPECT_EQ(Decrypted(text), "");
    EXPECT_EQ(Decoded(text).size(), 8u);
}

TEST(EncryptText, IvBytesAreLeastSignificantFirst)
{
    // The IV enters only the first block: xoring a change into the IV and the same change into the
    // first plain block gives the same text.
    const std::string plain = "ABCDEFGH";
    std::string shifted = plain;
    shifted[0] = static_cast<char>(shifted[0] ^ 0x01); // byte 0
    shifted[7] = static_cast<char>(shifted[7] ^ 0x80); // byte 7
    // The mask flips bit 0 of the lowest IV byte and the top bit of the highest. With the IV bytes
    // in the opposite order, 0x80 would meet plain byte 0 and 0x01 byte 7, and the two texts would
    // differ.
    EXPECT_EQ(Encrypted(plain, kKeyId, kIv), Encrypted(shifted, kKeyId, kIv ^ 0x8000000000000001ull));
}

TEST(EncryptText, EmptyKeyIsRefused)
{
    std::string text;
    EXPECT_THROW(EncryptText("", "x", text, kIv), Error);
    std::string plain;
    // The text was made with a valid key, so the empty key is what causes the error.
    EXPECT_THROW(DecryptText("", Encrypted("x"), plain, kIv), Error);
}

TEST(DecryptText, AppendsToThePlainText)
{
    std::string plain = "before:";
    DecryptText(kKeyId, Encrypted("after"), plain, kIv);
    EXPECT_EQ(plain, "before:after");
}

// Decoding takes whole groups of four and ignores the rest; the bytes obtained must then fill
// whole cipher blocks. Twenty characters give 15 bytes, and the good text plus "AAAA" gives 16 + 3
// = 19, so both are refused. No group at all gives zero bytes, which is accepted and adds nothing.
TEST(DecryptText, DamagedValues)
{
    const std::string good = Encrypted("password1"); // 24 characters, "==" at the end
    ASSERT_EQ(good.size(), 24u);
    const struct {
        std::string text;
        std::optional<std::string> plain; // nothing: "Assertion failure"
    } cases[] = {
        {good + "A", "password1"}, // a trailing character is ignored
        {good + "AB=", "password1"},
        {"", ""}, // empty or shorter than a group: nothing
        {"abc", ""},
        {"QUJDREVGR0hJSktM", std::nullopt}, // 16 alphabet characters: 12 bytes
        {good.substr(0, 20), std::nullopt}, // cut short
        {good + "AAAA", std::nullopt},      // lengthened
    };
    for (const auto& c : cases) {
        std::string plain = "kept";
        if (c.plain) {
            DecryptText(kKeyId, c.text, plain, kIv);
            EXPECT_EQ(plain, "kept" + *c.plain) << c.text;
        } else {
            try {
                DecryptText(kKeyId, c.text, plain, kIv);
                ADD_FAILURE() << "no error for " << c.text;
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "Assertion failure");
            }
            // A refused value must leave the caller's string as it was, so nothing may be appended
            // before the length check.
            EXPECT_EQ(plain, "kept");
        }
    }
}

// The absence of an exception does not prove that the key was right. The nine plain bytes are
// padded to two blocks, so no key can yield more than 16 bytes.
TEST(DecryptText, WrongKeyGivesOtherBytesWithoutError)
{
    const std::string text = Encrypted("password1");
    std::string plain;
    EXPECT_NO_THROW(DecryptText(kKeyPass, text, plain, kIv));
    EXPECT_NE(plain, "password1");
    EXPECT_LE(plain.size(), 16u);
}

TEST(Base64, PublishedVectors)
{
    int seen = 0;
    for (const auto& row : test::ReadTsv("base64_vectors.tsv")) {
        const std::string bytes = Bytes(row.at(1));
        // A row with just two columns stands for an empty text.
        const std::string text = row.size() > 2 ? row.at(2) : "";
        EXPECT_EQ(Encoded(bytes), text) << row.at(1);
        EXPECT_EQ(ToHex(Decoded(text)), row.at(1)) << text;
        ++seen;
    }
    // Without this count, a table with missing rows would pass unnoticed.
    EXPECT_EQ(seen, 20);
}

// Each call goes on where the last one stopped: "xx" is skipped, then "foo" and "bar" are encoded.
// The last call finds no bytes and still has to clear the text left by the one before.
TEST(Base64, EncodeReadsUpToCountFromThePosition)
{
    MemoryStream stream(std::string("xxfoobar"));
    stream.SetPosition(2);
    std::string text;
    Base64Encode(stream, 3, text);
    EXPECT_EQ(text, "Zm9v");
    Base64Encode(stream, 100, text); // fewer bytes than asked
    EXPECT_EQ(text, "YmFy");
    Base64Encode(stream, 100, text); // at the end
    EXPECT_EQ(text, "");
}

// The place of "=" in a group decides its output: in the third place one byte, in the fourth alone
// two, otherwise three. In "Z!==", Z has the value 25 and "!" counts as 0, so the single byte is
// 25 * 4 = 0x64.
TEST(Base64, LenientDecoding)
{
    const struct {
        std::string text;
        const char* hex;
    } cases[] = {
        {"Zm9vYg==", "666F6F62"},
        {"Zm9vYg=", "666F6F"}, // a part group after the last whole one is ignored
        {"Zm9vYmFyX", "666F6F626172"},
        {"Zm9", ""},
        {"Zg==Zm8=", "66666F"}, // "=" shortens its own group, decoding goes on
        {"Zm8=Zm9v", "666F666F6F"},
        {"Z!==", "64"},      // outside the alphabet: value 0, still in its place
        {"Zm\n9", "66603D"}, // a line break is an ordinary 0, not skipped
        {"====", "00"},      // "=" in the third place: one byte
        {"AA=A", "00"},
        {"AAA=", "0000"},
        {"=AAA", "000000"}, // "=" first or second does not shorten
        {std::string("\xFF\x80\x00Z", 4), "000019"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToHex(Decoded(c.text)), c.hex) << c.text;
}

// Decoding overwrites and inserts nothing: the two bytes "XY" replace "cd", the size stays 6 and
// the position moves from 2 to 4.
TEST(Base64, DecodeWritesAtTheStreamPosition)
{
    MemoryStream stream(std::string("abcdef"));
    stream.SetPosition(2);
    EXPECT_EQ(Base64Decode(stream, "WFk="), 2);
    EXPECT_EQ(stream.Bytes(), "abXYef");
    EXPECT_EQ(stream.Position(), 4);
}

TEST(Base64, RoundTripsAllByteValues)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // The step of 37 is one more than a multiple of three, so successive lengths go through the
    // three possible endings of a Base64 text.
    for (std::size_t len = 0; len <= all.size(); len += 37)
        EXPECT_EQ(Decoded(Encoded(all.substr(0, len))), all.substr(0, len));
}

} // namespace
} // namespace velmora

// Padding, CBC chaining and the buffer rules of TCrypt, over Blowfish and over a toy cipher.

#include "crypto/CryptUtils.h"
#include "Vectors.h"
#include "crypto/BlowFish.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmora {
namespace {

using test::Bytes;
using test::FromHex;
using test::ToHex;

// Pins down the contract of the CBC layer over a block cipher: how the last block is filled and
// trimmed, how blocks are chained, which lengths are refused and who frees the cipher. Most tests
// build an object with a fixed key and IV, so results repeat exactly. Where raw blocks must be
// chosen or seen, a second object with the same key and IV but no padding does the other half of
// the trip. A toy identity cipher replaces Blowfish where chaining or object lifetime has to be
// visible. Output buffers must hold the padded length, which can exceed the input by a whole
// block.
const Bytes kKey = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
const Bytes kIv = FromHex("FEDCBA9876543210");

// The unique_ptr hands the cipher over to the returned object. The IV goes in with its own length,
// so a test can pass one that is shorter or longer than a block.
std::unique_ptr<TCryptCBC> BlowFishCbc(PaddingMode mode, const Bytes& iv = kIv)
{
    return std::make_unique<TCryptCBC>(kKey.data(), static_cast<int>(kKey.size()), std::make_unique<TBlowFish>(),
                                       iv.data(), static_cast<int>(iv.size()), mode);
}

// Turns a missing exception into a text that matches no expected message, so the comparison itself
// reports it. Exceptions of other types pass through.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

// A cipher of any block size whose block operation is the identity; it counts live objects
// and can fail its key setup, to show ownership.
class ToyCipher : public TCipher {
public:
    // Shared by all toy ciphers. Comparing it before and after a scope shows whether the cipher
    // was destroyed.
    static inline int live = 0;
    explicit ToyCipher(int blockSize = 8, bool failInit = false) : m_blockSize(blockSize), m_failInit(failInit)
    {
        ++live;
    }
    ~ToyCipher() override { --live; }
    std::string CipherName() const override { return "Toy"; }
    int BlockSize() const override { return m_blockSize; }
    void Init(const std::uint8_t*, int) override
    {
        if (m_failInit)
            throw Error("toy key setup failed");
    }
    void EncryptInternal(const std::uint8_t* src, std::uint8_t* dst) const override
    {
        // Source and target may be the same buffer, where memcpy would be undefined.
        std::memmove(dst, src, static_cast<std::size_t>(m_blockSize));
    }
    void DecryptInternal(const std::uint8_t* src, std::uint8_t* dst) const override
    {
        std::memmove(dst, src, static_cast<std::size_t>(m_blockSize));
    }

private:
    int m_blockSize;
    bool m_failInit;
};

const PaddingMode kAllModes[] = {PaddingMode::PadWithCount, PaddingMode::PadWithBit, PaddingMode::PadWithZeros,
                                 PaddingMode::PadWithSpaces, PaddingMode::PadNone};
// Leaves out PadNone for tests whose input is not a whole number of blocks, which that mode
// refuses.
const PaddingMode kPaddedModes[] = {PaddingMode::PadWithCount, PaddingMode::PadWithBit, PaddingMode::PadWithZeros,
                                    PaddingMode::PadWithSpaces};

// Fixes the numbers, so that reordering the enumerators or inserting one among them is noticed.
TEST(CryptCBC, PaddingModeValues)
{
    EXPECT_EQ(static_cast<int>(PaddingMode::PadWithCount), 0);
    EXPECT_EQ(static_cast<int>(PaddingMode::PadWithBit), 1);
    EXPECT_EQ(static_cast<int>(PaddingMode::PadWithZeros), 2);
    EXPECT_EQ(static_cast<int>(PaddingMode::PadWithSpaces), 3);
    EXPECT_EQ(static_cast<int>(PaddingMode::PadNone), 4);
}

TEST(CryptCBC, PublishedBlowFishCbcVector)
{
    const auto rows = test::ReadTsv("blowfish_vectors.tsv");
    int seen = 0;
    for (const auto& row : rows) {
        if (row.at(0) != "cbc_zeropad")
            continue;
        ++seen;
        const Bytes key = FromHex(row.at(1));
        const Bytes iv = FromHex(row.at(2));
        const Bytes padded = FromHex(row.at(3));
        const std::string cipher = row.at(4);
        // The table holds the text already padded to 32 bytes. Taking just 29 leaves the three
        // zeros to be added by the code under test.
        const Bytes plain(padded.begin(), padded.begin() + 29); // "7654321 Now is the time for " and NUL

        TCryptCBC crypt(key.data(), static_cast<int>(key.size()), std::make_unique<TBlowFish>(), iv.data(),
                        static_cast<int>(iv.size()), PaddingMode::PadWithZeros);
        ASSERT_EQ(crypt.PaddedLength(29), 32);
        Bytes out(32);
        EXPECT_EQ(crypt.EncryptBuffer(plain.data(), out.data(), 29), 32);
        EXPECT_EQ(ToHex(out), cipher);

        // Zero padding cannot tell the trailing NUL from padding: 28 bytes come back.
        Bytes back(32);
        EXPECT_EQ(crypt.DecryptBuffer(out.data(), back.data(), 32), 28);
        // DecryptBuffer writes all the blocks, padding included; only the count it returns is
        // shortened.
        EXPECT_EQ(ToHex(back), row.at(3));
    }
    // Shows that the row was found; without it the loop could pass having checked nothing.
    EXPECT_EQ(seen, 1);
}

struct EncodeCase {
    PaddingMode mode;
    // Plain bytes already in the block; padding starts at this index.
    int count;
    const char* block; // after PadBlock on a block of 0xEE bytes
};

TEST(CryptCBC, PadBlockFillsTheRestOfTheBlock)
{
    const EncodeCase cases[] = {
        {PaddingMode::PadWithCount, 0, "0808080808080808"},  {PaddingMode::PadWithCount, 5, "EEEEEEEEEE030303"},
        {PaddingMode::PadWithCount, 7, "EEEEEEEEEEEEEE01"},  {PaddingMode::PadWithBit, 0, "8000000000000000"},
        {PaddingMode::PadWithBit, 3, "EEEEEE8000000000"},    {PaddingMode::PadWithBit, 7, "EEEEEEEEEEEEEE80"},
        {PaddingMode::PadWithZeros, 2, "EEEE000000000000"},  {PaddingMode::PadWithSpaces, 6, "EEEEEEEEEEEE2020"},
        {PaddingMode::PadWithSpaces, 0, "2020202020202020"},
    };
    for (const auto& c : cases) {
        Bytes block(8, 0xEE);
        // PadBlock returns the number of bytes it filled. With 5 of 8 taken it writes three bytes
        // of value 3 and returns 3. The 0xEE bytes show that the part before the padding is left
        // alone.
        EXPECT_EQ(BlowFishCbc(c.mode)->PadBlock(block.data(), c.count, true), 8 - c.count);
        EXPECT_EQ(ToHex(block), c.block) << "mode " << int(c.mode) << " count " << c.count;
    }
}

struct DecodeCase {
    PaddingMode mode;
    const char* lastBlock;     // plain text of the second of two blocks
    std::optional<int> result; // nothing: "Crypt Error"
};

// Plain text is enciphered without padding, then deciphered in the mode under test, so each
// case is exactly the last block that DecryptBuffer finds.
TEST(CryptCBC, DecryptBufferDropsThePaddingOfTheLastBlock)
{
    // Results count from the start of both blocks. A last byte of 3 gives 16 - 3 = 13, and 0xC8
    // gives 16 - 200 = -184, so a caller has to expect a negative count. In bit mode the zeros are
    // skipped backwards to the 0x80: at index 4 of the second block, the result is 8 + 4 = 12. If
    // another byte comes first, or none is left in the block, the call throws.
    const DecodeCase cases[] = {
        {PaddingMode::PadWithCount, "4142434445464703", 13},
        {PaddingMode::PadWithCount, "4142434445464705", 11},   // other pad bytes are not checked
        {PaddingMode::PadWithCount, "4142434445464700", 16},   // 0 drops nothing
        {PaddingMode::PadWithCount, "41424344454647C8", -184}, // 200 on 16 bytes: below zero
        {PaddingMode::PadWithBit, "4142434480000000", 12},
        {PaddingMode::PadWithBit, "4142434445464780", 15},
        {PaddingMode::PadWithBit, "8000000000000000", 8},
        {PaddingMode::PadWithBit, "0000000000000000", std::nullopt},
        {PaddingMode::PadWithBit, "4142434445000000", std::nullopt},
        {PaddingMode::PadWithBit, "4142434445464748", std::nullopt},
        {PaddingMode::PadWithZeros, "4142430000000000", 11},
        {PaddingMode::PadWithZeros, "0000000000000000", 8}, // the zero first block stays
        {PaddingMode::PadWithZeros, "4142434445464748", 16},
        {PaddingMode::PadWithSpaces, "4142202020202020", 10},
        {PaddingMode::PadWithSpaces, "2020202020202020", 8},
        {PaddingMode::PadWithSpaces, "4142434445464700", 16},
        {PaddingMode::PadNone, "4142434445464703", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(int(c.mode)) + " last block " + c.lastBlock);
        // The first block is all zeros to show that trimming stops at the last block: a zero
        // second block leaves 8 bytes, not 0.
        const Bytes plain = FromHex(std::string("0000000000000000") + c.lastBlock);
        Bytes cipher(16);
        // Same key and IV but no padding, so the chosen last block reaches DecryptBuffer
        // unchanged.
        BlowFishCbc(PaddingMode::PadNone)->EncryptBuffer(plain.data(), cipher.data(), 16);

        Bytes out(16);
        auto crypt = BlowFishCbc(c.mode);
        if (c.result) {
            EXPECT_EQ(crypt->DecryptBuffer(cipher.data(), out.data(), 16), *c.result);
        } else {
            EXPECT_EQ(ErrorOf([&] { crypt->DecryptBuffer(cipher.data(), out.data(), 16); }), "Crypt Error");
        }
        // The decrypted blocks are in place also when the padding is refused.
        EXPECT_EQ(ToHex(out), ToHex(plain));
    }
}

// Goes through the lengths on both sides of the block limits 8, 16 and 24, where the number of
// blocks changes.
TEST(CryptCBC, LengthsAndRoundTripsInEveryMode)
{
    for (PaddingMode mode : kAllModes) {
        for (int len = 0; len <= 25; ++len) {
            SCOPED_TRACE("mode " + std::to_string(int(mode)) + " len " + std::to_string(len));
            if (mode == PaddingMode::PadNone && len % 8 != 0)
                continue;
            auto crypt = BlowFishCbc(mode);
            // Padding is added even to a full block: 7 bytes become 8, but 8 become 16.
            const int padded = mode == PaddingMode::PadNone ? len : (len / 8 + 1) * 8;
            ASSERT_EQ(crypt->PaddedLength(len), padded);

            Bytes plain(static_cast<std::size_t>(len));
            // The letters run from "a" to "y" and so contain no zero, space or 0x80. Otherwise the
            // zero and space modes could trim plain bytes as padding and the length would not come
            // back.
            for (int i = 0; i < len; ++i)
                plain[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('a' + i);
            Bytes cipher(static_cast<std::size_t>(padded));
            ASSERT_EQ(crypt->EncryptBuffer(plain.data(), cipher.data(), len), padded);
            // Needs the padded size, not the plain one, since whole blocks are written before the
            // count is cut.
            Bytes back(static_cast<std::size_t>(padded));
            ASSERT_EQ(crypt->DecryptBuffer(cipher.data(), back.data(), padded), len);
            back.resize(static_cast<std::size_t>(len));
            EXPECT_EQ(back, plain);
        }
    }
}

// Even with no input the caller must provide room for a block. Deciphering without padding makes
// the fill bytes visible.
TEST(CryptCBC, EmptyInputInAPaddedModeIsOneBlockOfPadding)
{
    const struct {
        PaddingMode mode;
        const char* block;
    } cases[] = {{PaddingMode::PadWithCount, "0808080808080808"},
                 {PaddingMode::PadWithBit, "8000000000000000"},
                 {PaddingMode::PadWithZeros, "0000000000000000"},
                 {PaddingMode::PadWithSpaces, "2020202020202020"}};
    for (const auto& c : cases) {
        Bytes cipher(8);
        const std::uint8_t none = 0;
        EXPECT_EQ(BlowFishCbc(c.mode)->EncryptBuffer(&none, cipher.data(), 0), 8);
        Bytes block(8);
        EXPECT_EQ(BlowFishCbc(PaddingMode::PadNone)->DecryptBuffer(cipher.data(), block.data(), 8), 8);
        EXPECT_EQ(ToHex(block), c.block);
    }
}

TEST(CryptCBC, DecryptingNothingExaminesNoBlock)
{
    for (PaddingMode mode : kAllModes) {
        Bytes out(8, 0xEE);
        EXPECT_EQ(BlowFishCbc(mode)->DecryptBuffer(out.data(), out.data(), 0), 0); // PadWithBit would throw
        // With a count of zero the buffer must stay untouched, although it is passed as both
        // source and target.
        EXPECT_EQ(out, Bytes(8, 0xEE));
    }
}

TEST(CryptCBC, PartialBlocksAreAnAssertionFailureAndWriteNothing)
{
    const Bytes in(16, 0x41);
    for (PaddingMode mode : kAllModes) {
        SCOPED_TRACE("mode " + std::to_string(int(mode)));
        auto crypt = BlowFishCbc(mode);
        // 12 is a block and a half, 7 is less than one, and -8 is divisible by 8, so a test for
        // the remainder alone would let it through. With 12 the length has to be checked before
        // the first whole block is written.
        for (int len : {12, 7, -8}) {
            Bytes out(32, 0xEE);
            EXPECT_EQ(ErrorOf([&] { crypt->DecryptBuffer(in.data(), out.data(), len); }), "Assertion failure");
            EXPECT_EQ(out, Bytes(32, 0xEE));
        }
    }
    for (int len : {12, 1, -8}) {
        Bytes out(32, 0xEE);
        auto crypt = BlowFishCbc(PaddingMode::PadNone);
        EXPECT_EQ(ErrorOf([&] { crypt->EncryptBuffer(in.data(), out.data(), len); }), "Assertion failure");
        EXPECT_EQ(out, Bytes(32, 0xEE));
    }
    // Negative lengths, and lengths whose padded length overflows the count, in the padded modes too.
    Bytes out(32);
    auto padded = BlowFishCbc(PaddingMode::PadWithCount);
    EXPECT_EQ(ErrorOf([&] { padded->EncryptBuffer(in.data(), out.data(), -1); }), "Assertion failure");
    // INT_MAX - 7 is a multiple of 8, so padding would add a full block and reach 2^31, one more
    // than an int holds. One byte less still fits, as it is filled up to INT_MAX - 7. The input
    // has just 16 bytes, so the refusal must come before any reading.
    EXPECT_EQ(ErrorOf([&] { padded->EncryptBuffer(in.data(), out.data(), INT_MAX - 7); }), "Assertion failure");
    EXPECT_EQ(padded->PaddedLength(INT_MAX - 8), INT_MAX - 7);
    EXPECT_EQ(out, Bytes(32, 0));
}

// Neither an earlier successful call nor a refused one may affect the next: the 16 bytes must
// match those of a fresh object.
TEST(CryptCBC, FailureLeavesTheObjectUsable)
{
    const Bytes plain = FromHex("000102030405060708090A0B0C0D0E0F");
    Bytes expected(16), out(16), scratch(16);
    BlowFishCbc(PaddingMode::PadNone)->EncryptBuffer(plain.data(), expected.data(), 16);

    auto crypt = BlowFishCbc(PaddingMode::PadNone);
    crypt->EncryptBuffer(plain.data(), scratch.data(), 8); // leaves the chain mid-way
    EXPECT_THROW(crypt->EncryptBuffer(plain.data(), scratch.data(), 5), Error);
    EXPECT_EQ(crypt->EncryptBuffer(plain.data(), out.data(), 16), 16);
    EXPECT_EQ(out, expected);
}

// The chain is reset on each call in both directions. If it carried on, the second result would
// start from the last cipher block of the first and differ. One long message therefore cannot be
// split over several calls with the same result.
TEST(CryptCBC, EveryCallStartsFromTheInitVector)
{
    const Bytes plain = FromHex("4142434445464748494A4B");
    auto crypt = BlowFishCbc(PaddingMode::PadWithCount);
    Bytes first(16), second(16), back(16);
    crypt->EncryptBuffer(plain.data(), first.data(), 11);
    crypt->EncryptBuffer(plain.data(), second.data(), 11);
    EXPECT_EQ(first, second);
    EXPECT_EQ(crypt->DecryptBuffer(first.data(), back.data(), 16), 11);
    EXPECT_EQ(crypt->DecryptBuffer(first.data(), back.data(), 16), 11);
    back.resize(11);
    EXPECT_EQ(back, plain);
}

// Deciphering in place needs care: each cipher block is xored into the next plain block, so it
// must be kept before it is overwritten.
TEST(CryptCBC, InPlaceEqualsSeparateBuffers)
{
    for (PaddingMode mode : kPaddedModes) {
        const Bytes plain = FromHex("41424344454647484950515253");
        Bytes separate(16);
        BlowFishCbc(mode)->EncryptBuffer(plain.data(), separate.data(), 13);

        Bytes buffer = plain;
        // Room for the padding has to be made first, since 13 bytes grow to 16 in the same buffer.
        buffer.resize(16);
        auto crypt = BlowFishCbc(mode);
        EXPECT_EQ(crypt->EncryptBuffer(buffer.data(), buffer.data(), 13), 16);
        EXPECT_EQ(buffer, separate);
        EXPECT_EQ(crypt->DecryptBuffer(buffer.data(), buffer.data(), 16), 13);
        buffer.resize(13);
        EXPECT_EQ(buffer, plain);
    }
}

// A short IV is completed with zero bytes at its end, a long one loses what follows the eighth
// byte, and an empty one becomes all zeros.
TEST(CryptCBC, InitVectorIsCutOrCompletedToOneBlock)
{
    const struct {
        Bytes iv;
        const char* initVector;
    } cases[] = {
        {FromHex("01020304"), "0102030400000000"},
        {FromHex("0102030405060708090A0B0C0D0E0F10"), "0102030405060708"},
        {{}, "0000000000000000"},
    };
    const Bytes plain(8, 0x55);
    for (const auto& c : cases) {
        auto crypt = BlowFishCbc(PaddingMode::PadNone, c.iv);
        EXPECT_EQ(ToHex(crypt->InitVector()), c.initVector);
        // It is also the IV that the chaining uses.
        Bytes out(8), expected(8);
        crypt->EncryptBuffer(plain.data(), out.data(), 8);
        BlowFishCbc(PaddingMode::PadNone, FromHex(c.initVector))->EncryptBuffer(plain.data(), expected.data(), 8);
        EXPECT_EQ(out, expected);
    }
}

// The key has bytes above 0x7F, so this also shows that the string's characters are taken as
// unsigned bytes.
TEST(CryptCBC, KeyFromAStringEqualsKeyFromBytes)
{
    const std::string key(reinterpret_cast<const char*>(kKey.data()), kKey.size());
    TCryptCBC fromString(key, std::make_unique<TBlowFish>(), kIv.data(), 8, PaddingMode::PadWithCount);
    const Bytes plain = FromHex("0102");
    Bytes a(8), b(8);
    fromString.EncryptBuffer(plain.data(), a.data(), 2);
    BlowFishCbc(PaddingMode::PadWithCount)->EncryptBuffer(plain.data(), b.data(), 2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(fromString.BlockSize(), 8);
    EXPECT_EQ(fromString.Cipher().CipherName(), "BlowFish");
}

TEST(CryptCBC, OwnsCipherDecidesWhoDestroysIt)
{
    // The counts below are absolute, so no toy cipher from another test may still be alive.
    ASSERT_EQ(ToyCipher::live, 0);
    const std::uint8_t key = 1;
    {
        // The last argument passes ownership: with true, the object deletes the raw pointer it was
        // given.
        TCryptCBC owning(&key, 1, new ToyCipher, nullptr, 0, PaddingMode::PadWithCount, true);
        EXPECT_TRUE(owning.OwnsCipher());
        EXPECT_EQ(ToyCipher::live, 1);
    }
    EXPECT_EQ(ToyCipher::live, 0);

    ToyCipher borrowed;
    {
        // With false the caller keeps the cipher, which is declared outside this scope and so
        // outlives its user.
        TCryptCBC crypt(&key, 1, &borrowed, nullptr, 0, PaddingMode::PadWithCount, false);
        EXPECT_FALSE(crypt.OwnsCipher());
    }
    EXPECT_EQ(ToyCipher::live, 1);

    // A failing key setup still frees an owned cipher.
    EXPECT_THROW(TCryptCBC(&key, 1, new ToyCipher(8, true), nullptr, 0, PaddingMode::PadWithCount, true), Error);
    EXPECT_EQ(ToyCipher::live, 1);
    // An empty Blowfish key is refused at construction.
    EXPECT_THROW(TCryptCBC(std::string(), std::make_unique<TBlowFish>(), nullptr, 0, PaddingMode::PadWithCount), Error);
}

TEST(CryptCBC, OtherBlockSizes)
{
    // Identity cipher: CBC output is P[i] xor C[i-1], which shows the chaining and padding plainly.
    const std::uint8_t key = 1;
    const Bytes iv(16, 0x01);
    TCryptCBC crypt(&key, 1, std::make_unique<ToyCipher>(16), iv.data(), 16, PaddingMode::PadWithCount);
    EXPECT_EQ(crypt.BlockSize(), 16);
    EXPECT_EQ(crypt.PaddedLength(5), 16);
    // A full block gains another full block at this size too, so the block size must come from the
    // cipher and not be fixed at 8.
    EXPECT_EQ(crypt.PaddedLength(16), 32);

    const Bytes plain = FromHex("0102030405");
    Bytes out(16);
    EXPECT_EQ(crypt.EncryptBuffer(plain.data(), out.data(), 5), 16);
    EXPECT_EQ(ToHex(out), "00030205040A0A0A0A0A0A0A0A0A0A0A"); // (01..05, 11 x 0B) xor 01
    Bytes back(16);
    EXPECT_EQ(crypt.DecryptBuffer(out.data(), back.data(), 16), 5);
    // Just the first five bytes are compared, as the other eleven still hold the padding.
    EXPECT_EQ(ToHex(back.data(), 5), "0102030405");
}

} // namespace
} // namespace velmora

// Blowfish against the published vectors, and its key-length rules.

#include "crypto/BlowFish.h"
#include "Vectors.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmora {
namespace {

using test::Bytes;
using test::FromHex;
using test::ToHex;

// Runs Blowfish on single blocks against published triples of key, plain and cipher text, held
// here as hex, and pins down how key bytes shape its tables. The triples are read from a table
// file and each becomes a test case of its own. The key rules are checked by keying two objects
// separately and comparing their P and S tables. Init has to come before any block is processed,
// and calling it again replaces the earlier key.
struct EcbVector {
    std::string kind;
    std::string key;
    std::string plain;
    std::string cipher;
};

// Column 2 is skipped because it holds an IV, which single-block vectors do not need.
std::vector<EcbVector> LoadEcbVectors()
{
    std::vector<EcbVector> out;
    for (const auto& row : test::ReadTsv("blowfish_vectors.tsv"))
        if (row.at(0) == "ecb" || row.at(0) == "ecb_varkey")
            out.push_back({row.at(0), row.at(1), row.at(3), row.at(4)});
    return out;
}

std::unique_ptr<TBlowFish> Keyed(const Bytes& key)
{
    auto bf = std::make_unique<TBlowFish>();
    bf->Init(key.data(), static_cast<int>(key.size()));
    return bf;
}

class BlowFishVector : public testing::TestWithParam<EcbVector> {};

TEST_P(BlowFishVector, EncryptsAndDecryptsThePublishedBlock)
{
    const auto& v = GetParam();
    const Bytes key = FromHex(v.key);
    TBlowFish bf;
    bf.Init(key.data(), static_cast<int>(key.size()));

    Bytes block = FromHex(v.plain);
    Bytes out(8);
    bf.EncryptBlock(block.data(), out.data());
    EXPECT_EQ(ToHex(out), v.cipher);
    // In place gives the same as into a separate buffer.
    bf.EncryptBlock(block.data(), block.data());
    EXPECT_EQ(ToHex(block), v.cipher);

    // The same buffer is source and target, so deciphering in place is covered too.
    bf.DecryptBlock(out.data(), out.data());
    EXPECT_EQ(ToHex(out), v.plain);
}

INSTANTIATE_TEST_SUITE_P(Published, BlowFishVector, testing::ValuesIn(LoadEcbVectors()),
                         [](const testing::TestParamInfo<EcbVector>& info) {
                             // Kinds repeat, and GoogleTest needs unique names, so the index is
                             // added.
                             return info.param.kind + "_" + std::to_string(info.index);
                         });

// A shortened table would merely create fewer cases, so the total is checked separately.
TEST(BlowFish, AllPublishedVectorsAreRead)
{
    // 34 classic triples, 24 key lengths; the CBC vector is checked with the chaining layer.
    EXPECT_EQ(LoadEcbVectors().size(), 58u);
}

TEST(BlowFish, NameAndBlockSize)
{
    TBlowFish bf;
    EXPECT_EQ(bf.CipherName(), "BlowFish");
    EXPECT_EQ(bf.BlockSize(), 8);
}

// The first 18 words start P and the other 4 * 256 start S, so the indexes checked are the first
// and last of each part: 0, 17, 18 and 1041.
TEST(BlowFish, InitialTablesAreTheDigitsOfPi)
{
    EXPECT_EQ(blowfish::kPiTable[0], 0x243F6A88u);
    EXPECT_EQ(blowfish::kPiTable[17], 0x8979FB1Bu);
    EXPECT_EQ(blowfish::kPiTable[18], 0xD1310BA6u);
    EXPECT_EQ(blowfish::kPiTable[1041], 0x3AC372E6u);
}

// Compares the whole key schedule, which says more than one equal cipher block would.
bool SameTables(const std::unique_ptr<TBlowFish>& a, const std::unique_ptr<TBlowFish>& b)
{
    return a->P() == b->P() && a->S() == b->S();
}

// P has 18 words of four bytes, which take up 72 key bytes. Byte 71 is the last one used: changing
// one bit of it must change the tables, while bytes added after it must not.
TEST(BlowFish, OnlyTheFirst72KeyBytesCount)
{
    Bytes key72(72);
    for (std::size_t i = 0; i < key72.size(); ++i)
        key72[i] = static_cast<std::uint8_t>(i * 7 + 1);
    Bytes longer = key72;
    longer.insert(longer.end(), {0xAA, 0xBB, 0xCC});
    Bytes differsAt71 = key72;
    differsAt71[71] ^= 1;

    EXPECT_TRUE(SameTables(Keyed(key72), Keyed(longer)));
    EXPECT_FALSE(SameTables(Keyed(key72), Keyed(differsAt71)));
}

// The key is read round and round until P is filled: "abc" supplies "abca", then "bcab". Writing
// the key twice gives the same sequence, but "bca" starts it one byte later.
TEST(BlowFish, ShortKeysRepeatAsARing)
{
    struct Case {
        Bytes key;
        Bytes same; // a key that must give identical tables
    };
    const Bytes abc = {'a', 'b', 'c'};
    const Case cases[] = {
        {{0x42}, Bytes(72, 0x42)},             // one byte, repeated 72 times
        {abc, {'a', 'b', 'c', 'a', 'b', 'c'}}, // a key written twice in a row
        {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SameTables(Keyed(c.key), Keyed(c.same))) << ToHex(c.key);
    // ... but a rotation of the key is a different key.
    EXPECT_FALSE(SameTables(Keyed(abc), Keyed({'b', 'c', 'a'})));
}

// Init must begin from the initial tables; working on those left by the first key would give a
// different result.
TEST(BlowFish, SecondInitStartsAfresh)
{
    const Bytes first = {1, 2, 3};
    const Bytes second = {9, 8, 7, 6};
    auto rekeyed = Keyed(first);
    rekeyed->Init(second.data(), static_cast<int>(second.size()));
    EXPECT_TRUE(SameTables(rekeyed, Keyed(second)));
}

TEST(BlowFish, EmptyKeyIsRefused)
{
    TBlowFish bf;
    const std::uint8_t byte = 0;
    EXPECT_THROW(bf.Init(&byte, 0), Error);
    EXPECT_THROW(bf.Init(nullptr, 4), Error);
    try {
        bf.Init(&byte, 0);
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("key"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace velmora

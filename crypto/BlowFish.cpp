#include "crypto/BlowFish.h"

#include "platform/Error.h"
#include "platform/Wipe.h"

#include <cstring>

namespace velmora {

namespace {

std::uint32_t LoadBigEndian(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void StoreBigEndian(std::uint32_t v, std::uint8_t* p)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// The internal form is two native words; memcpy keeps unaligned buffers legal.
void LoadWords(const std::uint8_t* p, std::uint32_t& left, std::uint32_t& right)
{
    std::memcpy(&left, p, 4);
    std::memcpy(&right, p + 4, 4);
}

void StoreWords(std::uint32_t left, std::uint32_t right, std::uint8_t* p)
{
    std::memcpy(p, &left, 4);
    std::memcpy(p + 4, &right, 4);
}

using SBoxes = std::array<std::array<std::uint32_t, blowfish::kSBoxWords>, blowfish::kSBoxes>;

inline std::uint32_t F(const SBoxes& s, std::uint32_t x)
{
    return ((s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF];
}

} // namespace

TBlowFish::TBlowFish() = default;

TBlowFish::~TBlowFish()
{
    SecureWipe(m_P.data(), sizeof m_P);
    SecureWipe(m_S.data(), sizeof m_S);
}

std::string TBlowFish::CipherName() const { return "BlowFish"; }

int TBlowFish::BlockSize() const { return 8; }

// Encrypt and Decrypt are inlined into their few callers: a call would pass the pair through
// memory on every block and on each of the key schedule's 521 encryptions.
[[gnu::always_inline]] inline void TBlowFish::Encrypt(std::uint32_t& left, std::uint32_t& right) const
{
    // The 16 rounds are written out: no loop counter, no swaps.
    std::uint32_t l = left ^ m_P[0];
    std::uint32_t r = right;
    r ^= F(m_S, l) ^ m_P[1];
    l ^= F(m_S, r) ^ m_P[2];
    r ^= F(m_S, l) ^ m_P[3];
    l ^= F(m_S, r) ^ m_P[4];
    r ^= F(m_S, l) ^ m_P[5];
    l ^= F(m_S, r) ^ m_P[6];
    r ^= F(m_S, l) ^ m_P[7];
    l ^= F(m_S, r) ^ m_P[8];
    r ^= F(m_S, l) ^ m_P[9];
    l ^= F(m_S, r) ^ m_P[10];
    r ^= F(m_S, l) ^ m_P[11];
    l ^= F(m_S, r) ^ m_P[12];
    r ^= F(m_S, l) ^ m_P[13];
    l ^= F(m_S, r) ^ m_P[14];
    r ^= F(m_S, l) ^ m_P[15];
    l ^= F(m_S, r) ^ m_P[16];
    r ^= m_P[17];
    // The published algorithm's final swap is undone: the output pair is (r, l).
    left = r;
    right = l;
}

[[gnu::always_inline]] inline void TBlowFish::Decrypt(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left ^ m_P[17];
    std::uint32_t r = right;
    r ^= F(m_S, l) ^ m_P[16];
    l ^= F(m_S, r) ^ m_P[15];
    r ^= F(m_S, l) ^ m_P[14];
    l ^= F(m_S, r) ^ m_P[13];
    r ^= F(m_S, l) ^ m_P[12];
    l ^= F(m_S, r) ^ m_P[11];
    r ^= F(m_S, l) ^ m_P[10];
    l ^= F(m_S, r) ^ m_P[9];
    r ^= F(m_S, l) ^ m_P[8];
    l ^= F(m_S, r) ^ m_P[7];
    r ^= F(m_S, l) ^ m_P[6];
    l ^= F(m_S, r) ^ m_P[5];
    r ^= F(m_S, l) ^ m_P[4];
    l ^= F(m_S, r) ^ m_P[3];
    r ^= F(m_S, l) ^ m_P[2];
    l ^= F(m_S, r) ^ m_P[1];
    r ^= m_P[0];
    left = r;
    right = l;
}

void TBlowFish::Init(const std::uint8_t* key, int keyLen)
{
    if (!key || keyLen < 1)
        throw Error("Blowfish key setup failed: the key is empty (it needs at least one byte)");

    std::memcpy(m_P.data(), blowfish::kPiTable.data(), sizeof m_P);
    std::memcpy(m_S.data(), blowfish::kPiTable.data() + blowfish::kPWords, sizeof m_S);

    // The key is read as a ring of bytes across all 18 words, so exactly 72 positions are used.
    int pos = 0;
    for (auto& p : m_P) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k) {
            word = (word << 8) | key[pos];
            if (++pos == keyLen)
                pos = 0;
        }
        p ^= word;
    }

    // Each encryption uses the tables as changed so far.
    std::uint32_t l = 0;
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < blowfish::kPWords; i += 2) {
        Encrypt(l, r);
        m_P[i] = l;
        m_P[i + 1] = r;
    }
    for (auto& box : m_S) {
        for (std::size_t i = 0; i < blowfish::kSBoxWords; i += 2) {
            Encrypt(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

void TBlowFish::EncryptInternal(const std::uint8_t* src, std::uint8_t* dst) const
{
    std::uint32_t l, r;
    LoadWords(src, l, r);
    Encrypt(l, r);
    StoreWords(l, r, dst);
}

void TBlowFish::DecryptInternal(const std::uint8_t* src, std::uint8_t* dst) const
{
    std::uint32_t l, r;
    LoadWords(src, l, r);
    Decrypt(l, r);
    StoreWords(l, r, dst);
}

void TBlowFish::InternalToBytes(const std::uint8_t* src, std::uint8_t* dst) const
{
    std::uint32_t l, r;
    LoadWords(src, l, r);
    StoreBigEndian(l, dst);
    StoreBigEndian(r, dst + 4);
}

void TBlowFish::BytesToInternal(const std::uint8_t* src, std::uint8_t* dst) const
{
    const std::uint32_t l = LoadBigEndian(src);
    const std::uint32_t r = LoadBigEndian(src + 4);
    StoreWords(l, r, dst);
}

} // namespace velmora

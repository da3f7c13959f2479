/*
 * Turns texts into Base64 cipher text and back. EncryptText pads and encrypts with a cipher made
 * for that call, then hands the bytes through a MemoryStream to the Base64 encoder; DecryptText
 * takes the same path backwards. Both get their cipher from one helper, so IV layout and padding
 * mode agree, and a text can be read only with the key and IV it was written with.
 */
#include "crypto/BF2B64Text.h"

#include "crypto/BlowFish.h"
#include "crypto/CryptUtils.h"
#include "platform/Error.h"
#include "platform/Wipe.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace velmora {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Character values for decoding; every byte outside the alphabet, "=" among them, is 0.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}
constexpr auto kDecodeTable = MakeDecodeTable();

constexpr int kBlockSize = 8;

// A byte buffer that forgets its content when released, for plain text.
class WipedBuffer {
public:
    explicit WipedBuffer(std::size_t size) : m_bytes(size) {}
    ~WipedBuffer() { SecureWipe(m_bytes.data(), m_bytes.size()); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    std::uint8_t* data() { return m_bytes.data(); }

private:
    // Sized once in the constructor and never grown: a reallocation would release an old block
    // without wiping it.
    std::vector<std::uint8_t> m_bytes;
};

// The IV goes in lowest byte first, whatever the machine's byte order: 0x0102030405060708 gives 08
// 07 06 05 04 03 02 01. Changing this order would garble the first block of texts already stored.
std::unique_ptr<TCryptCBC> MakeCodecCipher(const std::string& key, std::uint64_t iv)
{
    std::array<std::uint8_t, kBlockSize> ivBytes{};
    for (int i = 0; i < kBlockSize; ++i)
        ivBytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(iv >> (8 * i));
    return std::make_unique<TCryptCBC>(key, std::make_unique<TBlowFish>(), ivBytes.data(), kBlockSize,
                                       PaddingMode::PadWithCount);
}

} // namespace

void EncryptText(const std::string& key, const std::string& plain, std::string& text, std::uint64_t iv)
{
    const auto crypt = MakeCodecCipher(key, iv);
    // Lengths are 32-bit counts; a plain text this large cannot be a credential.
    if (plain.size() > static_cast<std::size_t>(INT_MAX - kBlockSize))
        throw Error("Text too long to encrypt (" + std::to_string(plain.size()) + " bytes)");
    // The check above leaves room for a block of padding, so the padded length still fits an int:
    // the largest n, 2147483639, pads to 2147483640.
    const int n = static_cast<int>(plain.size());
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(crypt->PaddedLength(n)));
    const int m = crypt->EncryptBuffer(plain.data(), buffer.data(), n);

    MemoryStream stream;
    stream.Write(buffer.data(), m);
    stream.Rewind();
    Base64Encode(stream, m, text);
}

void DecryptText(const std::string& key, const std::string& text, std::string& plain, std::uint64_t iv)
{
    MemoryStream stream;
    const int n = Base64Decode(stream, text);
    std::vector<std::uint8_t> input(static_cast<std::size_t>(n));
    stream.Rewind();
    stream.Read(input.data(), n);

    const auto crypt = MakeCodecCipher(key, iv);
    // Only the decrypted side needs wiping; input holds nothing but cipher text. The wipe also
    // happens when DecryptBuffer throws.
    WipedBuffer output(static_cast<std::size_t>(crypt->PaddedLength(n)));
    const int k = crypt->DecryptBuffer(input.data(), output.data(), n);
    // plain is first touched here, after decryption has succeeded, so an earlier throw leaves it
    // as it was.
    if (k > 0)
        plain.append(reinterpret_cast<const char*>(output.data()), static_cast<std::size_t>(k));
}

void Base64Encode(MemoryStream& stream, int count, std::string& text)
{
    // Cleared before the early return, so a zero count or an exhausted stream gives an empty text,
    // not the old one.
    text.clear();
    const std::int64_t available = stream.Size() - stream.Position();
    if (count <= 0 || available <= 0)
        return;
    // Capped at what the stream still holds, so an oversized count does not allocate for bytes
    // that are not there.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::int64_t>(count, available)));
    const auto n = static_cast<std::size_t>(stream.Read(bytes.data(), static_cast<int>(bytes.size())));
    text.reserve((n + 2) / 3 * 4);

    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indices: 01 02 03 gives 0, 16, 8, 3,
        // written "AQID".
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    // A last group of one or two bytes is completed with zeros and marked with "=".
    if (const std::size_t rest = n - i; rest > 0) {
        // The test on rest also keeps bytes[i + 1] from reading past the end. A single byte FF
        // gives indices 63 and 48, written "/w==".
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
}

int Base64Decode(MemoryStream& stream, const std::string& text)
{
    // Only whole groups; the one to three characters after the last one are ignored. Every
    // group is decoded by the same rule, so a "=" shortens its own group and decoding goes on.
    const std::size_t groups = text.size() / 4;
    int written = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        // Read as unsigned, since a byte above 0x7F could otherwise become a negative table index.
        const auto* c = reinterpret_cast<const unsigned char*>(text.data() + 4 * g);
        const std::uint32_t v = (std::uint32_t{kDecodeTable[c[0]]} << 18) | (std::uint32_t{kDecodeTable[c[1]]} << 12) |
                                (std::uint32_t{kDecodeTable[c[2]]} << 6) | kDecodeTable[c[3]];
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                       static_cast<std::uint8_t>(v)};
        // The third place is tested first, so "AA=A" yields one byte whatever follows. A "=" in
        // the first two places only counts as 0: "=AAA" yields three zero bytes.
        const int count = c[2] == '=' ? 1 : c[3] == '=' ? 2 : 3;
        // Compared by subtraction, so the test itself cannot overflow. Groups decoded before the
        // throw are already in the stream.
        if (written > INT_MAX - count)
            throw Error("Base64 text too long to decode");
        written += stream.Write(bytes, count);
    }
    return written;
}

} // namespace velmora

/*
 * Encrypts and decrypts whole byte buffers by cutting them into cipher blocks, chaining the
 * blocks, and adding or measuring padding at the end. EncryptBuffer and DecryptBuffer reload
 * m_register from the IV, pass each block to the virtual ChainEncrypt or ChainDecrypt, and leave
 * the tail to PadBlock. TCryptCBC supplies the chaining and calls TCipher, which converts a block
 * to its internal form, transforms it and converts it back. Since the register carries state from
 * block to block, one object can run only one buffer operation at a time.
 */
#include "crypto/CryptUtils.h"

#include "platform/Error.h"
#include "platform/Wipe.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace velmora {

namespace {

// The message stored data and callers know this failure by.
[[noreturn]] void AssertionFailure() { throw Error("Assertion failure"); }

// Block helpers with a straight path for 8-byte blocks, the size of every cipher in use; the
// general loop serves any other size.
void XorInto(std::uint8_t* dst, const std::uint8_t* src, std::size_t n)
{
    // Copying through local words works for buffers of any alignment, and XOR acts on each bit
    // alone, so byte order does not affect the result.
    if (n == 8) {
        std::uint64_t a, b;
        std::memcpy(&a, dst, 8);
        std::memcpy(&b, src, 8);
        a ^= b;
        std::memcpy(dst, &a, 8);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        dst[i] ^= src[i];
}

void CopyBlock(std::uint8_t* dst, const std::uint8_t* src, std::size_t n)
{
    if (n == 8)
        std::memmove(dst, src, 8);
    else
        std::memmove(dst, src, n);
}

} // namespace

// ---- TCipher ----

void TCipher::Init(const std::uint8_t*, int) {}

void TCipher::InternalToBytes(const std::uint8_t* src, std::uint8_t* dst) const
{
    std::memmove(dst, src, static_cast<std::size_t>(BlockSize()));
}

void TCipher::BytesToInternal(const std::uint8_t* src, std::uint8_t* dst) const
{
    std::memmove(dst, src, static_cast<std::size_t>(BlockSize()));
}

void TCipher::EncryptBlock(const std::uint8_t* src, std::uint8_t* dst) const
{
    // Only this step reads src; the next two work in place on dst, which is why the cipher's
    // operations have to accept src == dst.
    BytesToInternal(src, dst);
    EncryptInternal(dst, dst);
    InternalToBytes(dst, dst);
}

void TCipher::DecryptBlock(const std::uint8_t* src, std::uint8_t* dst) const
{
    BytesToInternal(src, dst);
    DecryptInternal(dst, dst);
    InternalToBytes(dst, dst);
}

// ---- TCrypt ----

TCrypt::TCrypt(const std::uint8_t* key, int keyLen, TCipher* cipher, const std::uint8_t* iv, int ivLen,
               PaddingMode padMode, bool ownsCipher)
    : m_padMode(padMode), m_cipher(cipher)
{
    // Take ownership first, so a failing key setup below still frees the cipher.
    if (ownsCipher)
        m_ownedCipher.reset(cipher);
    if (!cipher)
        throw Error("Cipher setup failed: no cipher given");
    m_cipher->Init(key, keyLen);
    const int blockSize = m_cipher->BlockSize();
    // PaddedLength and the buffer methods divide by the block size, so zero must not get past this
    // point.
    if (blockSize <= 0)
        throw Error("Cipher setup failed: " + m_cipher->CipherName() + " reports no block size");
    const auto b = static_cast<std::size_t>(blockSize);
    // The buffers get their final size here, and later methods take the block size from
    // m_register.size(). A 5-byte IV with 8-byte blocks leaves the last three IV bytes zero.
    m_initVector.assign(b, 0);
    m_register.assign(b, 0);
    m_scratch.assign(b, 0);
    if (iv && ivLen > 0)
        std::memcpy(m_initVector.data(), iv, std::min(b, static_cast<std::size_t>(ivLen)));
}

namespace {
int KeyLength(const std::string& key)
{
    // Ciphers read a bounded prefix of the key; a longer string cannot matter.
    return static_cast<int>(std::min<std::size_t>(key.size(), INT_MAX));
}
} // namespace

TCrypt::TCrypt(const std::string& key, TCipher* cipher, const std::uint8_t* iv, int ivLen, PaddingMode padMode,
               bool ownsCipher)
    : TCrypt(reinterpret_cast<const std::uint8_t*>(key.data()), KeyLength(key), cipher, iv, ivLen, padMode, ownsCipher)
{
}

TCrypt::TCrypt(const std::uint8_t* key, int keyLen, std::unique_ptr<TCipher> cipher, const std::uint8_t* iv, int ivLen,
               PaddingMode padMode)
    : TCrypt(key, keyLen, cipher.release(), iv, ivLen, padMode, true)
{
}

TCrypt::TCrypt(const std::string& key, std::unique_ptr<TCipher> cipher, const std::uint8_t* iv, int ivLen,
               PaddingMode padMode)
    : TCrypt(key, cipher.release(), iv, ivLen, padMode, true)
{
}

TCrypt::~TCrypt()
{
    // The chaining state is derived from plain text.
    SecureWipe(m_register.data(), m_register.size());
    SecureWipe(m_scratch.data(), m_scratch.size());
}

int TCrypt::BlockSize() const { return m_cipher->BlockSize(); }

int TCrypt::PaddedLength(int len) const
{
    const int b = static_cast<int>(m_register.size());
    // A negative length, or one whose padded length no longer fits the count, cannot be a buffer.
    if (len < 0 || len > INT_MAX - b)
        AssertionFailure();
    if (m_padMode == PaddingMode::PadNone)
        return len;
    // Adds between 1 and b bytes, so a length that is already whole gains a full block: with b =
    // 8, 13 gives 16 and 16 gives 24. The limit checked above keeps the result within int.
    return (len / b + 1) * b;
}

void TCrypt::BeginEncrypt() { std::memcpy(m_register.data(), m_initVector.data(), m_register.size()); }

void TCrypt::BeginDecrypt() { std::memcpy(m_register.data(), m_initVector.data(), m_register.size()); }

int TCrypt::EncryptBuffer(const void* src, void* dst, int len)
{
    const int b = static_cast<int>(m_register.size());
    const int result = PaddedLength(len);
    if (m_padMode == PaddingMode::PadNone && len % b != 0)
        AssertionFailure();
    BeginEncrypt();
    auto* in = static_cast<const std::uint8_t*>(src);
    auto* out = static_cast<std::uint8_t*>(dst);
    for (int i = len / b; i > 0; --i) {
        ChainEncrypt(in, out);
        in += b;
        out += b;
    }
    // The last block is built in dst and encrypted in place. With b = 8 and len = 13, the loop
    // handles 8 bytes, 5 are copied here and PadBlock fills 3; with len = 16 the block is all
    // padding.
    if (m_padMode != PaddingMode::PadNone) {
        const int rest = len % b;
        if (rest > 0)
            std::memmove(out, in, static_cast<std::size_t>(rest));
        PadBlock(out, rest, true);
        ChainEncrypt(out, out);
    }
    return result;
}

int TCrypt::DecryptBuffer(const void* src, void* dst, int len)
{
    const int b = static_cast<int>(m_register.size());
    if (len < 0 || len % b != 0)
        AssertionFailure();
    BeginDecrypt();
    auto* in = static_cast<const std::uint8_t*>(src);
    auto* out = static_cast<std::uint8_t*>(dst);
    for (int i = len / b; i > 0; --i) {
        ChainDecrypt(in, out);
        in += b;
        out += b;
    }
    // Without this return, out - b below would point before the buffer; otherwise it is the final
    // block, already decrypted.
    if (len == 0)
        return 0;
    return len - PadBlock(out - b, b, false);
}

int TCrypt::PadBlock(std::uint8_t* block, int count, bool encode)
{
    const int b = static_cast<int>(m_register.size());
    if (encode) {
        // Keeping count below b leaves at least one free byte, so PadWithBit has room for its
        // marker.
        if (count < 0 || count >= b)
            AssertionFailure();
        const auto fill = [&](int from, int value) {
            std::memset(block + from, value, static_cast<std::size_t>(b - from));
        };
        switch (m_padMode) {
        case PaddingMode::PadWithCount:
            fill(count, b - count);
            break;
        case PaddingMode::PadWithBit:
            block[count] = 0x80;
            fill(count + 1, 0x00);
            break;
        case PaddingMode::PadWithZeros:
            fill(count, 0x00);
            break;
        case PaddingMode::PadWithSpaces:
            fill(count, 0x20);
            break;
        case PaddingMode::PadNone:
            break;
        }
        return b - count;
    }

    if (count != b)
        AssertionFailure();
    // Decoding looks at this one block only.
    const auto trailing = [&](std::uint8_t value) {
        int n = 0;
        while (n < b && block[b - 1 - n] == value)
            ++n;
        return n;
    };
    switch (m_padMode) {
    case PaddingMode::PadWithCount:
        return block[b - 1];
    case PaddingMode::PadWithBit: {
        const int zeros = trailing(0x00);
        // zeros == b is tested first because the index would then be -1. A block ending in 41 80
        // 00 00 gives zeros = 2, finds 0x80 before them and returns 3.
        if (zeros == b || block[b - 1 - zeros] != 0x80)
            throw Error("Crypt Error");
        return zeros + 1;
    }
    case PaddingMode::PadWithZeros:
        return trailing(0x00);
    case PaddingMode::PadWithSpaces:
        return trailing(0x20);
    case PaddingMode::PadNone:
        return 0;
    }
    return 0;
}

// ---- TCryptCBC ----

void TCryptCBC::ChainEncrypt(const std::uint8_t* src, std::uint8_t* dst)
{
    const std::size_t b = m_register.size();
    // After these two steps the register holds the cipher block, which is both the output and the
    // chaining value for the next block.
    XorInto(m_register.data(), src, b);
    m_cipher->EncryptBlock(m_register.data(), m_register.data());
    CopyBlock(dst, m_register.data(), b);
}

void TCryptCBC::ChainDecrypt(const std::uint8_t* src, std::uint8_t* dst)
{
    const std::size_t b = m_register.size();
    // With src == dst, decryption overwrites the cipher text that the next block needs as its
    // chaining value. It is therefore saved first, and moved to the register only after the old
    // value has been XORed into dst.
    CopyBlock(m_scratch.data(), src, b);
    m_cipher->DecryptBlock(src, dst);
    XorInto(dst, m_register.data(), b);
    CopyBlock(m_register.data(), m_scratch.data(), b);
}

} // namespace velmora

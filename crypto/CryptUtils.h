#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// A block cipher without chaining. The "internal form" of a block is whatever the cipher
// works on (for Blowfish two 32-bit words); it takes exactly BlockSize() bytes. Every
// operation accepts src == dst.
class TCipher {
public:
    TCipher() = default;
    virtual ~TCipher() = default;
    TCipher(const TCipher&) = delete;
    TCipher& operator=(const TCipher&) = delete;

    virtual std::string CipherName() const = 0;
    virtual int BlockSize() const = 0;
    // Key setup: key points to keyLen bytes.
    virtual void Init(const std::uint8_t* key, int keyLen);
    virtual void EncryptInternal(const std::uint8_t* src, std::uint8_t* dst) const = 0;
    virtual void DecryptInternal(const std::uint8_t* src, std::uint8_t* dst) const = 0;
    virtual void InternalToBytes(const std::uint8_t* src, std::uint8_t* dst) const;
    virtual void BytesToInternal(const std::uint8_t* src, std::uint8_t* dst) const;

    // One block, no chaining; dst holds BlockSize() bytes and may equal src.
    void EncryptBlock(const std::uint8_t* src, std::uint8_t* dst) const;
    void DecryptBlock(const std::uint8_t* src, std::uint8_t* dst) const;
};

enum class PaddingMode : std::uint8_t {
    PadWithCount = 0, // every pad byte holds the pad length (PKCS #7)
    PadWithBit,       // 0x80, then zeros
    PadWithZeros,
    PadWithSpaces,
    PadNone, // lengths must be whole blocks
};

// Padding and a chaining mode over one TCipher, for whole byte buffers. Lengths are signed
// 32-bit counts, as stored data and callers expect. Failures throw velmora::Error:
// "Assertion failure" for a length the mode cannot take, "Crypt Error" for a missing
// PadWithBit marker. The buffer operations allocate nothing.
class TCrypt {
public:
    // Sets the key up once (cipher->Init). With ownsCipher the cipher is destroyed with this
    // object, also when construction fails. Only the first BlockSize() IV bytes count; fewer
    // are completed with zeros.
    TCrypt(const std::uint8_t* key, int keyLen, TCipher* cipher, const std::uint8_t* iv, int ivLen, PaddingMode padMode,
           bool ownsCipher);
    TCrypt(const std::string& key, TCipher* cipher, const std::uint8_t* iv, int ivLen, PaddingMode padMode,
           bool ownsCipher);
    // Owning forms.
    TCrypt(const std::uint8_t* key, int keyLen, std::unique_ptr<TCipher> cipher, const std::uint8_t* iv, int ivLen,
           PaddingMode padMode);
    TCrypt(const std::string& key, std::unique_ptr<TCipher> cipher, const std::uint8_t* iv, int ivLen,
           PaddingMode padMode);
    virtual ~TCrypt();
    TCrypt(const TCrypt&) = delete;
    TCrypt& operator=(const TCrypt&) = delete;

    int BlockSize() const;
    // Bytes that EncryptBuffer writes for len plain bytes; len runs from 0 to INT_MAX - BlockSize().
    int PaddedLength(int len) const;
    // Encrypts len bytes into dst, which holds PaddedLength(len) bytes; returns that length.
    int EncryptBuffer(const void* src, void* dst, int len);
    // Decrypts len bytes (whole blocks) into dst, which holds len bytes; returns len less the
    // padding. PadWithCount takes the last byte unchecked, so the result can be 0 or below:
    // callers read that as no plain bytes.
    int DecryptBuffer(const void* src, void* dst, int len);

    // On encryption fills bytes count..B-1 of one block and returns B - count; on decryption
    // (count == B) returns the number of trailing bytes to drop.
    virtual int PadBlock(std::uint8_t* block, int count, bool encode);

    PaddingMode PadMode() const { return m_padMode; }
    TCipher& Cipher() const { return *m_cipher; }
    bool OwnsCipher() const { return m_ownedCipher != nullptr; }
    const std::vector<std::uint8_t>& InitVector() const { return m_initVector; }

protected:
    // One block through the chaining mode; src may equal dst.
    virtual void ChainEncrypt(const std::uint8_t* src, std::uint8_t* dst) = 0;
    virtual void ChainDecrypt(const std::uint8_t* src, std::uint8_t* dst) = 0;
    // Run at the start of every buffer operation: restart the chain from the IV.
    virtual void BeginEncrypt();
    virtual void BeginDecrypt();

    PaddingMode m_padMode;
    TCipher* m_cipher;
    std::vector<std::uint8_t> m_initVector;
    std::vector<std::uint8_t> m_register;
    std::vector<std::uint8_t> m_scratch;

private:
    std::unique_ptr<TCipher> m_ownedCipher;
};

// Cipher block chaining: C[i] = E(P[i] xor C[i-1]), C[-1] = the IV.
class TCryptCBC : public TCrypt {
public:
    using TCrypt::TCrypt;

protected:
    void ChainEncrypt(const std::uint8_t* src, std::uint8_t* dst) override;
    void ChainDecrypt(const std::uint8_t* src, std::uint8_t* dst) override;
};

} // namespace velmora

#pragma once

#include "crypto/BlowFishTables.h"
#include "crypto/CryptUtils.h"

#include <array>
#include <cstdint>
#include <string>

namespace velmora {

// Blowfish (64-bit blocks, 16 rounds). Keys of any length from 1 byte; only the first 72 bytes
// count, and shorter keys repeat. The internal form of a block is two native 32-bit words,
// left then right; bytes map to them big-endian, so results do not depend on the machine.
class TBlowFish final : public TCipher {
public:
    TBlowFish();
    ~TBlowFish() override;

    std::string CipherName() const override;
    int BlockSize() const override;
    // The key schedule; throws velmora::Error for an empty key.
    void Init(const std::uint8_t* key, int keyLen) override;
    void EncryptInternal(const std::uint8_t* src, std::uint8_t* dst) const override;
    void DecryptInternal(const std::uint8_t* src, std::uint8_t* dst) const override;
    void InternalToBytes(const std::uint8_t* src, std::uint8_t* dst) const override;
    void BytesToInternal(const std::uint8_t* src, std::uint8_t* dst) const override;

    // The keyed tables, for tests that compare two key schedules.
    const std::array<std::uint32_t, blowfish::kPWords>& P() const { return m_P; }
    const std::array<std::array<std::uint32_t, blowfish::kSBoxWords>, blowfish::kSBoxes>& S() const { return m_S; }

private:
    void Encrypt(std::uint32_t& left, std::uint32_t& right) const;
    void Decrypt(std::uint32_t& left, std::uint32_t& right) const;

    std::array<std::uint32_t, blowfish::kPWords> m_P{};
    std::array<std::array<std::uint32_t, blowfish::kSBoxWords>, blowfish::kSBoxes> m_S{};
};

} // namespace velmora

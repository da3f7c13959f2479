// The codec's output against OpenSSL's Blowfish and Base64, so that values written by other
// programs with the same keys decrypt here and the other way round.

// OpenSSL 3 keeps the low-level Blowfish calls but marks them deprecated; they are the
// independent reference here.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "crypto/BF2B64Text.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

std::string OpenSslEncryptText(const std::string& key, const std::string& plain, std::uint64_t iv)
{
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
    unsigned char ivec[8];
    for (int i = 0; i < 8; ++i)
        ivec[i] = static_cast<unsigned char>(iv >> (8 * i));
    std::string padded = plain;
    const std::size_t pad = 8 - plain.size() % 8;
    padded.append(pad, static_cast<char>(pad));
    std::vector<unsigned char> cipher(padded.size());
    BF_cbc_encrypt(reinterpret_cast<const unsigned char*>(padded.data()), cipher.data(),
                   static_cast<long>(padded.size()), &schedule, ivec, BF_ENCRYPT);
    std::vector<unsigned char> text(4 * ((cipher.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(text.data(), cipher.data(), static_cast<int>(cipher.size()));
    return std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(n));
}

TEST(OpenSslAgreement, EncryptTextMatchesOpenSslBlowFishCbc)
{
    std::string longKey;
    for (int i = 0; i < 100; ++i)
        longKey += static_cast<char>(i * 37 + 11);
    const std::string keys[] = {
        "Hq4Tz7mWkd2XbN9vRs$Lp3#Ej6GyUo1FcA8wVi5Qh$Ze0Mx#Bn7Tg2", // 54 bytes, as account keys are
        "k",
        longKey, // OpenSSL, too, uses only the first 72 bytes
    };
    const std::uint64_t ivs[] = {0, 0x3161726F6D6C6556, 0xFFEEDDCCBBAA9988};
    for (const auto& key : keys) {
        for (std::uint64_t iv : ivs) {
            for (std::size_t len = 0; len <= 33; ++len) {
                std::string plain;
                for (std::size_t i = 0; i < len; ++i)
                    plain += static_cast<char>(0x80 + i * 13);
                std::string ours;
                EncryptText(key, plain, ours, iv);
                EXPECT_EQ(ours, OpenSslEncryptText(key, plain, iv)) << "key length " << key.size() << " len " << len;
            }
        }
    }
}

} // namespace
} // namespace velmora

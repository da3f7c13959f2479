// DecryptText turns the "id" and "pass" values of account files back into credentials. Whatever
// the stored text and key, it either appends at most the decoded number of bytes or fails with
// velmora::Error when the decoded length is not a whole number of blocks, and what EncryptText
// wrote decrypts to the plain text again.
//
// Input: byte 0 picks a key length (0 = the account key), that many key bytes, then the text.

#include "crypto/BF2B64Text.h"
#include "fuzz/FuzzCheck.h"
#include "platform/Error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const std::string kAccountKey = "Kw5Dm2Pr8Vt#Lz1Qx7Ns4Hb$Yj9Ge3Cu6Fa0Wi#Om5Rk8Te$Bp2Xvh";
constexpr std::uint64_t kIv = 0x3161726F6D6C6556;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    if (size == 0)
        return 0;
    const std::size_t keyLen = std::min<std::size_t>(data[0] % 80, size - 1);
    const std::string key = keyLen == 0 ? kAccountKey : std::string(reinterpret_cast<const char*>(data + 1), keyLen);
    const std::string text(reinterpret_cast<const char*>(data + 1 + keyLen), size - 1 - keyLen);

    MemoryStream stream;
    const int decodedLength = Base64Decode(stream, text);
    std::string plain = "kept";
    try {
        DecryptText(key, text, plain, kIv);
        FUZZ_CHECK(decodedLength % 8 == 0);
        FUZZ_CHECK(plain.compare(0, 4, "kept") == 0);
        FUZZ_CHECK(plain.size() - 4 <= static_cast<std::size_t>(decodedLength));
    } catch (const Error&) {
        FUZZ_CHECK(decodedLength % 8 != 0);
        FUZZ_CHECK(plain == "kept");
    }

    std::string cipherText;
    EncryptText(key, text, cipherText, kIv);
    std::string back;
    DecryptText(key, cipherText, back, kIv);
    FUZZ_CHECK(back == text);
    return 0;
}

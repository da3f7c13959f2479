// The credential cipher beside OpenSSL's Blowfish, in one run: the codec's whole call (key
// schedule included), the key schedule alone, and CBC throughput on 1 MiB.

// OpenSSL 3 marks the low-level Blowfish calls deprecated; they are the reference here.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "crypto/BF2B64Text.h"
#include "crypto/BlowFish.h"
#include "crypto/CryptUtils.h"

#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Account keys are 54 bytes; the codec's texts are short.
const std::string kKey = "Hq4Tz7mWkd2XbN9vRs$Lp3#Ej6GyUo1FcA8wVi5Qh$Ze0Mx#Bn7Tg2";
// Exactly two 8-byte blocks, so count padding adds a whole third one: 16 bytes become 24 of cipher
// text and 32 Base64 characters.
const std::string kPlain16 = "user@example.jp!";
constexpr std::uint64_t kIv = 0x3161726F6D6C6556;
constexpr std::size_t kMiB = 1 << 20;

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Lays out kIv lowest byte first, as the codec does with its own IV, so both sides chain from the
// same bytes: 0x56, 0x65, 0x6C and so on up to 0x31.
std::array<unsigned char, 8> IvBytes()
{
    std::array<unsigned char, 8> iv{};
    for (int i = 0; i < 8; ++i)
        iv[static_cast<std::size_t>(i)] = static_cast<unsigned char>(kIv >> (8 * i));
    return iv;
}

// ---- the codec: key schedule, CBC with count padding, Base64 ----

void EncryptText16_Velmora(benchmark::State& state)
{
    std::string text;
    for (auto _ : state) {
        velmora::EncryptText(kKey, kPlain16, text, kIv);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(EncryptText16_Velmora);

void EncryptText16_OpenSSL(benchmark::State& state)
{
    // The same work by hand: pad to 24 bytes, key, chain, encode.
    std::string padded = kPlain16 + std::string(8, '\x08');
    unsigned char cipher[24];
    // 24 cipher bytes encode to 32 characters, and EVP_EncodeBlock adds a terminating zero.
    unsigned char text[33];
    for (auto _ : state) {
        // Keyed anew in each pass, because EncryptText builds and keys its own cipher on each
        // call; a schedule kept outside the loop would make the comparison unequal.
        BF_KEY schedule;
        BF_set_key(&schedule, static_cast<int>(kKey.size()), Bytes(kKey));
        // BF_cbc_encrypt overwrites the IV with the last cipher block, so each pass needs a new
        // copy to encrypt the same thing.
        auto iv = IvBytes();
        BF_cbc_encrypt(Bytes(padded), cipher, 24, &schedule, iv.data(), BF_ENCRYPT);
        benchmark::DoNotOptimize(EVP_EncodeBlock(text, cipher, 24));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(EncryptText16_OpenSSL);

// ---- the key schedule alone ----

void KeySchedule_Velmora(benchmark::State& state)
{
    velmora::TBlowFish bf;
    for (auto _ : state) {
        // Init reloads both tables from the constants before it mixes in the key, so keying the
        // same object again does the full work.
        bf.Init(Bytes(kKey), static_cast<int>(kKey.size()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(KeySchedule_Velmora);

void KeySchedule_OpenSSL(benchmark::State& state)
{
    BF_KEY schedule;
    for (auto _ : state) {
        BF_set_key(&schedule, static_cast<int>(kKey.size()), Bytes(kKey));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(KeySchedule_OpenSSL);

// ---- CBC throughput on 1 MiB ----

void CbcEncrypt1MiB_Velmora(benchmark::State& state)
{
    const auto iv = IvBytes();
    // 1 MiB is 131,072 whole blocks, so PadNone fits and the output is as long as the input. The
    // cipher object and both buffers are made before the loop, which keeps their set-up out of the
    // timing.
    velmora::TCryptCBC crypt(kKey, std::make_unique<velmora::TBlowFish>(), iv.data(), 8, velmora::PaddingMode::PadNone);
    std::vector<std::uint8_t> in(kMiB, 0x5A), out(kMiB);
    for (auto _ : state) {
        benchmark::DoNotOptimize(crypt.EncryptBuffer(in.data(), out.data(), static_cast<int>(kMiB)));
        benchmark::ClobberMemory();
    }
    // Total bytes over all passes, from which the library reports a rate per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(CbcEncrypt1MiB_Velmora);

void CbcEncrypt1MiB_OpenSSL(benchmark::State& state)
{
    BF_KEY schedule;
    // Keyed once before the loop, so only the chaining is measured here.
    BF_set_key(&schedule, static_cast<int>(kKey.size()), Bytes(kKey));
    std::vector<unsigned char> in(kMiB, 0x5A), out(kMiB);
    for (auto _ : state) {
        // Renewed because the call leaves its last cipher block in iv; copying 8 bytes is
        // negligible beside 1 MiB.
        auto iv = IvBytes();
        BF_cbc_encrypt(in.data(), out.data(), static_cast<long>(kMiB), &schedule, iv.data(), BF_ENCRYPT);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(CbcEncrypt1MiB_OpenSSL);

void CbcDecrypt1MiB_Velmora(benchmark::State& state)
{
    const auto iv = IvBytes();
    velmora::TCryptCBC crypt(kKey, std::make_unique<velmora::TBlowFish>(), iv.data(), 8, velmora::PaddingMode::PadNone);
    // The input is filler, not real cipher text. Without padding there is no count to check at the
    // end, so whole blocks of any content will do.
    std::vector<std::uint8_t> in(kMiB, 0x5A), out(kMiB);
    for (auto _ : state) {
        benchmark::DoNotOptimize(crypt.DecryptBuffer(in.data(), out.data(), static_cast<int>(kMiB)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(CbcDecrypt1MiB_Velmora);

void CbcDecrypt1MiB_OpenSSL(benchmark::State& state)
{
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(kKey.size()), Bytes(kKey));
    std::vector<unsigned char> in(kMiB, 0x5A), out(kMiB);
    for (auto _ : state) {
        auto iv = IvBytes();
        // Blowfish decrypts with the same schedule, its subkeys taken in reverse order, so
        // BF_set_key serves both directions.
        BF_cbc_encrypt(in.data(), out.data(), static_cast<long>(kMiB), &schedule, iv.data(), BF_DECRYPT);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(CbcDecrypt1MiB_OpenSSL);

} // namespace

// Supplies main, which runs the benchmarks registered above, or those chosen with
// --benchmark_filter.
BENCHMARK_MAIN();

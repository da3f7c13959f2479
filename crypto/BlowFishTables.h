#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::blowfish {

inline constexpr std::size_t kPWords = 18;
inline constexpr std::size_t kSBoxes = 4;
inline constexpr std::size_t kSBoxWords = 256;
inline constexpr std::size_t kPiWords = kPWords + kSBoxes * kSBoxWords; // 1042

// Initial P-array and S-boxes, as one table (P first, then S0 to S3).
extern const std::array<std::uint32_t, kPiWords> kPiTable;

} // namespace velmora::blowfish

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::test {

// Deterministic bytes without repeats at any buffer size, so a lost, doubled or reordered block
// of a transfer shows in a comparison.
inline std::string PatternBytes(std::size_t size, unsigned seed)
{
    std::string out(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x);
    }
    return out;
}

} // namespace velmora::test

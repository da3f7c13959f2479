#pragma once

#include <cstddef>

namespace velmora {

// Overwrites key material and plain text with zeros in a way the compiler may not drop.
inline void SecureWipe(void* data, std::size_t size)
{
    auto* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

} // namespace velmora

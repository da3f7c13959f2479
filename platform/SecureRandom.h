#pragma once

#include <cstddef>

namespace velmora {

// Fills buffer with bytes from the system's secure random source (names that must not be
// guessed). Throws Error when the source cannot be read; never falls back to a weaker one.
void SecureRandomBytes(unsigned char* buffer, std::size_t size);

} // namespace velmora

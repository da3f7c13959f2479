/*
 * Zeroes memory with explicit_bzero where the C library is known to have it, and with a loop
 * elsewhere.
 */
#include "platform/Wipe.h"

#include <string.h>

namespace velmora {

void SecureWipe(void* data, std::size_t size)
{
    if (size == 0)
        return;
#if defined(__GLIBC__) || defined(__OpenBSD__) || defined(__FreeBSD__)
    ::explicit_bzero(data, size);
#else
    // Volatile writes count as observable behaviour, so the optimiser must keep them.
    auto* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
#endif
}

} // namespace velmora

/*
 * Zeroes memory through SecureZeroMemory, which the optimiser may not remove.
 */
#include "platform/Wipe.h"

#include <windows.h>

namespace velmora {

void SecureWipe(void* data, std::size_t size)
{
    if (size != 0)
        ::SecureZeroMemory(data, size);
}

} // namespace velmora

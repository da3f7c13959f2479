/*
 * Fills the buffer from the system-preferred BCrypt generator, chunk by chunk, throwing on the
 * first failure.
 */
#include "platform/SecureRandom.h"

#include "platform/Error.h"
#include "platform/WideText.h"

#include <windows.h>

#include <bcrypt.h>

namespace velmora {

void SecureRandomBytes(unsigned char* buffer, std::size_t size)
{
    while (size > 0) {
        // The length parameter is a ULONG, so larger sizes go in pieces of 0x10000000 bytes (256
        // MiB).
        const ULONG chunk = size > 0x10000000 ? 0x10000000 : static_cast<ULONG>(size);
        const NTSTATUS status = ::BCryptGenRandom(nullptr, buffer, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0)
            throw Error("乱数を得られません: " + SystemErrorText(static_cast<unsigned long>(status)));
        buffer += chunk;
        size -= chunk;
    }
}

} // namespace velmora

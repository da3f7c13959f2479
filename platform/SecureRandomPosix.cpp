/*
 * Fills the buffer from getrandom, looping until the whole size is delivered.
 */
#include "platform/SecureRandom.h"

#include "platform/Error.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace velmora {

void SecureRandomBytes(unsigned char* buffer, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = getrandom(buffer, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Error(std::string("乱数を得られません: ") + std::strerror(errno));
        }
        // getrandom may deliver fewer bytes than asked, so the rest is requested from where it
        // stopped.
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
}

} // namespace velmora

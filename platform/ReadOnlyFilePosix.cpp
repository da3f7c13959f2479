/*
 * Opens a path without blocking, keeps the descriptor only if it names a regular file, and serves
 * reads at explicit offsets from it until the destructor closes it.
 */
#include "platform/ReadOnlyFile.h"

#include "platform/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

ReadOnlyFile::ReadOnlyFile(const std::string& path) : m_handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
{
    if (m_handle < 0)
        throw Error(path + " を開けません: " + std::strerror(errno));
    struct stat st {};
    // Closed by hand because the destructor does not run when a constructor throws; a failing
    // fstat gets the same message.
    if (::fstat(static_cast<int>(m_handle), &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(static_cast<int>(m_handle));
        throw Error(path + " は通常のファイルではありません");
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(static_cast<int>(m_handle)); }

std::optional<std::uint64_t> ReadOnlyFile::CurrentSize() const
{
    struct stat st {};
    if (::fstat(static_cast<int>(m_handle), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::size_t> ReadOnlyFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                                                std::string& errorText) const
{
    while (true) {
        // pread leaves the descriptor's own position alone, so reads may come in any order; a
        // signal merely repeats the call.
        const ssize_t n = ::pread(static_cast<int>(m_handle), buffer, size, static_cast<off_t>(offset));
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            errorText = std::strerror(errno);
            return std::nullopt;
        }
    }
}

} // namespace velmora

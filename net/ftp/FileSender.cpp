#include "net/ftp/FileSender.h"

#include "platform/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Large enough that a write fills many TLS records and keeps a loopback peer busy, small enough
// to cost nothing beside the program.
constexpr std::size_t kBufferSize = 128 * 1024;

} // namespace

LocalFile::LocalFile(const std::string& path)
    : m_path(path), m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
{
    if (!m_fd.Valid())
        throw Error(path + " を開けません: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(m_fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(path + " は通常のファイルではありません");
    m_size = static_cast<std::uint64_t>(st.st_size);
}

bool LocalFile::ShorterThan(std::uint64_t bytes) const
{
    struct stat st {};
    return ::fstat(m_fd.Get(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) < bytes;
}

std::uint64_t SendFile(const LocalFile& file, std::uint64_t offset, Stream& data, Deadline& deadline,
                       const std::function<void(std::uint64_t)>& progress)
{
    if (::lseek(file.Handle(), static_cast<off_t>(offset), SEEK_SET) < 0)
        throw LocalFileError(file.Path() + " を読めません: " + std::strerror(errno));
    // Read and sent, also on plain connections: sendfile hands the server the file's own pages,
    // so the server, usually the slower side, copies them cold from memory while this side
    // sleeps on a full socket; measured on loopback, that made the whole upload slower.
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    std::uint64_t sent = 0;
    while (true) {
        const ssize_t n = ::read(file.Handle(), buffer.get(), kBufferSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw LocalFileError(file.Path() + " を読めません: " + std::strerror(errno));
        }
        if (n == 0)
            return sent;
        if (data.GetWaker().Fired())
            throw Aborted();
        data.WriteAll(buffer.get(), static_cast<std::size_t>(n), deadline);
        sent += static_cast<std::uint64_t>(n);
        if (progress)
            progress(sent);
    }
}

} // namespace velmora

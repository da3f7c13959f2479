#include "net/ftp/FileSender.h"

#include "platform/Error.h"

#include <memory>

namespace velmora {

namespace {

// Large enough that a write fills many TLS records and keeps a loopback peer busy, small enough
// to cost nothing beside the program.
constexpr std::size_t kBufferSize = 128 * 1024;

} // namespace

LocalFile::LocalFile(const std::string& path) : m_path(path), m_file(path) {}

bool LocalFile::ShorterThan(std::uint64_t bytes) const
{
    const std::optional<std::uint64_t> size = m_file.CurrentSize();
    return !size || *size < bytes;
}

std::uint64_t SendFile(const LocalFile& file, std::uint64_t offset, Stream& data, Deadline& deadline,
                       const std::function<void(std::uint64_t)>& progress)
{
    // Read and sent, also on plain connections: sendfile hands the server the file's own pages,
    // so the server, usually the slower side, copies them cold from memory while this side
    // sleeps on a full socket; measured on loopback, that made the whole upload slower.
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    std::uint64_t sent = 0;
    while (true) {
        std::string why;
        const std::optional<std::size_t> n = file.File().ReadAt(offset + sent, buffer.get(), kBufferSize, why);
        if (!n)
            throw LocalFileError(file.Path() + " を読めません: " + why);
        if (*n == 0)
            return sent;
        if (data.GetWaker().Fired())
            throw Aborted();
        data.WriteAll(buffer.get(), *n, deadline);
        sent += *n;
        if (progress)
            progress(sent);
    }
}

} // namespace velmora

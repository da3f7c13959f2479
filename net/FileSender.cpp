/*
 * Streams an open file into a data connection and returns the number of bytes sent. A plain
 * connection uses sendfile and a TLS one a read and write loop; a plain transfer moves to that
 * loop midway when sendfile cannot serve the file. Both check the waker before sending each block,
 * so a wake from another thread ends the transfer with Aborted.
 */
#include "net/FileSender.h"

#include "platform/Error.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/sendfile.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr std::size_t kBufferSize = 512 * 1024;
constexpr std::size_t kSendfileChunk = 4 * 1024 * 1024;

[[noreturn]] void ThrowReadError(const std::string& path, int error)
{
    throw Error(path + " を読めません: " + std::strerror(error));
}

// Reads from the file's current offset. The count passed in as sent covers bytes already
// delivered, so progress carries on from there.
std::uint64_t SendByCopy(int fileFd, const std::string& path, Stream& data, Deadline& deadline,
                         const std::function<void(std::uint64_t)>& progress, std::uint64_t sent)
{
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    while (true) {
        const ssize_t n = ::read(fileFd, buffer.get(), kBufferSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowReadError(path, errno);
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

} // namespace

std::uint64_t SendFile(int fileFd, const std::string& path, Stream& data, Deadline& deadline,
                       const std::function<void(std::uint64_t)>& progress)
{
    if (data.Secure())
        return SendByCopy(fileFd, path, data, deadline, progress, 0);
    std::uint64_t sent = 0;
    while (true) {
        if (data.GetWaker().Fired())
            throw Aborted();
        const ssize_t n = ::sendfile(data.Handle(), fileFd, nullptr, kSendfileChunk);
        if (n > 0) {
            sent += static_cast<std::uint64_t>(n);
            // Accepted bytes restart the limit, so a slow transfer that keeps moving does not time
            // out.
            deadline.Extend();
            if (progress)
                progress(sent);
            continue;
        }
        if (n == 0)
            return sent;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            if (!WaitReady(data.Handle(), WaitFor::Write, deadline, /*waker*/ data.GetWaker()))
                data.ThrowTimeout(false, deadline);
            continue;
        }
        // Given a null offset, sendfile advances the file's own position, so the copy loop
        // continues at byte sent without repeating or skipping data.
        if (errno == EINVAL || errno == ENOSYS) // a file that sendfile cannot read from
            return SendByCopy(fileFd, path, data, deadline, progress, sent);
        if (errno == EIO)
            ThrowReadError(path, errno);
        throw Error(data.Name() + ": 接続が切れました: " + std::strerror(errno));
    }
}

} // namespace velmora

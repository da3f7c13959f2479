#include "platform/AtomicFile.h"

#include "platform/Fd.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The file a path finally names: symbolic links are followed, so writing keeps the link.
std::string FinalTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return path; // a dangling link: the rename then replaces the link itself
    return resolved;
}

// A fresh file next to target, named so that no listing takes it for an INI file: hidden, and
// not ending in ".ini".
int CreateTemporary(const std::string& folder, const std::string& base, std::string& tempPath, mode_t mode)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(8, ' ');
        for (char& c : suffix)
            c = kAlphabet[pick(random)];
        // The start of the name is enough to tell whose it is, and keeps a long name within the
        // file system's limit.
        tempPath = folder + "." + base.substr(0, 64) + "." + suffix + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Reads fd to its end; fails with file_too_large once more than maxBytes arrived.
std::string ReadToEnd(int fd, std::size_t maxBytes, std::error_code& ec)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ec = LastError();
            return {};
        }
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > maxBytes) {
            ec = std::make_error_code(std::errc::file_too_large);
            return {};
        }
    }
    return bytes;
}

} // namespace

std::string ReadWholeFile(const std::string& path, std::error_code& ec)
{
    ec.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        ec = LastError();
        return {};
    }
    return ReadToEnd(fd.Get(), std::numeric_limits<std::size_t>::max(), ec);
}

std::string ReadRegularFile(const std::string& path, std::size_t maxBytes, std::error_code& ec)
{
    ec.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) {
        ec = LastError();
        return {};
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        ec = LastError();
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        ec = std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument);
        return {};
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ec = std::make_error_code(std::errc::file_too_large);
        return {};
    }
    // The size may have grown since the look at it.
    return ReadToEnd(fd.Get(), maxBytes, ec);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::error_code& ec, bool ownerOnly)
{
    ec.clear();
    const std::string target = FinalTarget(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        ec = std::make_error_code(S_ISDIR(old.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument);
        return false;
    }
    // A write-protected file stays protected, even though the folder would allow a rename.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        ec = LastError();
        return false;
    }

    std::string tempPath;
    Fd fd(CreateTemporary(folder, base, tempPath, ownerOnly ? 0600 : 0666));
    if (!fd.Valid()) {
        ec = LastError();
        return false;
    }
    bool ok = WriteAll(fd.Get(), bytes);
    if (ok && exists) {
        (void)!::fchown(fd.Get(), old.st_uid, old.st_gid); // best effort: only root may give files away
        ok = ::fchmod(fd.Get(), old.st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd.Get()) == 0;
    if (ok)
        ok = ::close(fd.Release()) == 0;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ec = LastError();
        ::unlink(tempPath.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid())
        ::fsync(dir.Get());
    return true;
}

} // namespace velmora

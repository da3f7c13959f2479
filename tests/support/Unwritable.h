#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

// Makes a file or folder refuse writes for as long as the object lives, also when the tests run as
// root, for whom permission bits mean nothing: then the file system's immutable flag does it.
// ok() is false where neither works (a file system without the flag).
class Unwritable {
public:
    explicit Unwritable(std::string path) : m_path(std::move(path))
    {
        struct stat st {};
        if (::stat(m_path.c_str(), &st) != 0)
            return;
        m_mode = st.st_mode & 07777;
        if (::geteuid() != 0) {
            m_ok = ::chmod(m_path.c_str(), m_mode & ~0222u) == 0;
            m_byMode = m_ok;
            return;
        }
        m_ok = SetImmutable(true);
    }
    ~Unwritable()
    {
        if (m_byMode)
            ::chmod(m_path.c_str(), m_mode);
        else if (m_ok)
            SetImmutable(false);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    bool ok() const { return m_ok; }

private:
    bool SetImmutable(bool on)
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string m_path;
    mode_t m_mode = 0;
    bool m_ok = false;
    bool m_byMode = false;
};

} // namespace velmora::test

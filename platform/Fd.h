#pragma once

namespace velmora {

// An owned POSIX file descriptor, closed when it goes. On Windows it owns a socket (a handle
// that fits an int, as OpenSSL and libssh take it there too).
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int Release();
    void Close();

private:
    int m_fd = -1;
};

} // namespace velmora

#pragma once

#include "support/Process.h"
#include "support/TempDir.h"

#include <memory>
#include <optional>
#include <string>

namespace velmora::test {

struct ServerTls {
    std::string cert;
    std::string key;
    // pyftpdlib only: another certificate for the data connections (empty: the same)
    std::string dataCert = {};
    std::string dataKey = {};
};

// A real FTP server started on a loopback port for one test; stopped when destroyed. Throws when
// it cannot start, so the test fails loudly instead of being skipped.
class RealFtpServer {
public:
    virtual ~RealFtpServer() = default;
    std::string Host() const { return m_host; } // the account's host value, with port
    std::string User() const { return m_user; }
    std::string Password() const { return m_password; }
    std::string Root() const { return m_root; } // where the login folder is on disk
    virtual std::string Name() const = 0;

protected:
    TempDir m_dir;
    std::string m_host;
    std::string m_user;
    std::string m_password;
    std::string m_root;
    std::unique_ptr<ChildProcess> m_process;
};

// vsftpd as Debian ships it, run as the launching user with anonymous writes into a temporary
// folder; with TLS it forces protected logins and data and requires TLS session reuse. Without
// utf8Names it does not announce UTF8 (stores names as the bytes it is sent, as older servers do).
class VsftpdServer : public RealFtpServer {
public:
    explicit VsftpdServer(std::optional<ServerTls> tls = std::nullopt, bool utf8Names = true);
    std::string Name() const override { return "vsftpd"; }
};

// A user name and password of raw bytes (Shift-JIS, say), which the server compares byte for
// byte.
struct ByteLogin {
    std::string user;
    std::string password;
};

// pyftpdlib with one user and password; plain, or TLS with protected control and data.
class PyftpdServer : public RealFtpServer {
public:
    explicit PyftpdServer(std::optional<ServerTls> tls = std::nullopt, bool ipv6 = false,
                          std::optional<ByteLogin> login = std::nullopt);
    std::string Name() const override { return "pyftpdlib"; }
};

} // namespace velmora::test

#pragma once

#include "support/Process.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

// Named so that the scan of the test logs for leaked passwords knows them.
inline constexpr const char* kAsyncSshPassword = "s3cret pass";
inline constexpr const char* kKeyPassphrasePassword = "open sesame 鍵";

// An SSH key pair made by ssh-keygen, with its fingerprint as `ssh-keygen -l` prints it.
struct SshKey {
    std::string privateKey;  // path
    std::string publicKey;   // path
    std::string type;        // "ssh-ed25519", ...
    std::string fingerprint; // "SHA256:..."
};
SshKey MakeSshKey(const std::string& path, const std::string& type = "ed25519", const std::string& passphrase = "");

// OpenSSH's sshd on a loopback port with its own configuration and host key, made for one test:
// SFTP only (internal-sftp, starting in Root()), key authentication for the user running the
// tests, two keys authorised (one plain, one protected by Passphrase()). With `denyOpen` the SFTP
// server refuses to open any file ("permission denied"). Its one host key is of `hostKeyType`
// (as ssh-keygen -t takes it).
class OpenSshServer {
public:
    explicit OpenSshServer(bool denyOpen = false, const std::string& hostKeyType = "ed25519",
                           const std::string& logLevel = "ERROR");

    std::string Host() const { return m_host; } // "127.0.0.1:port"
    int Port() const { return m_port; }
    std::string User() const { return m_user; }
    std::string Root() const { return m_root; } // the login folder
    const SshKey& HostKey() const { return m_hostKey; }
    const SshKey& ClientKey() const { return m_clientKey; }
    const SshKey& PassphraseKey() const { return m_passphraseKey; }
    static std::string Passphrase() { return kKeyPassphrasePassword; }
    // What sshd has logged so far (at the log level given).
    std::string Log() const;

private:
    TempDir m_dir;
    std::string m_host;
    int m_port = 0;
    std::string m_user;
    std::string m_root;
    SshKey m_hostKey;
    SshKey m_clientKey;
    SshKey m_passphraseKey;
    std::unique_ptr<ChildProcess> m_process;
};

// python3-asyncssh's SFTP server: one user with a password, no system account, confined to Root().
// `options` turn on the misbehaviour described in asyncssh_sftp_server.py ("--auth", "password").
class AsyncSshServer {
public:
    explicit AsyncSshServer(const std::vector<std::string>& options = {});

    std::string Host() const { return m_host; }
    std::string User() const { return "uploader"; }
    std::string Password() const { return kAsyncSshPassword; }
    std::string Root() const { return m_root; }
    const SshKey& HostKey() const { return m_hostKey; }
    pid_t Pid() const { return m_process->Pid(); }
    // The login methods by which a secret reached the server, one a line.
    std::string SecretsReceived() const;
    // Ends the server at once (SIGKILL), as a crash or a power cut would.
    void Kill();

private:
    TempDir m_dir;
    std::string m_host;
    std::string m_root;
    SshKey m_hostKey;
    std::unique_ptr<ChildProcess> m_process;
};

// An ssh-agent holding one key; Socket() is the value for SSH_AUTH_SOCK.
class SshAgent {
public:
    explicit SshAgent(const std::string& privateKey);
    std::string Socket() const { return m_socket; }

private:
    TempDir m_dir;
    std::string m_socket;
    std::unique_ptr<ChildProcess> m_process;
};

} // namespace velmora::test

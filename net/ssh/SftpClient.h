#pragma once

#include "net/ssh/SftpTransport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velmora {

class ReadOnlyFile;

class Waker;

// An SFTP client for publishing files, on libssh. The server must present the host key the
// account trusts (SetHostKey); without one, or with another one, Connect fails with
// HostKeyError, which carries what the server presented. Logs in with the keys of a running
// ssh-agent, then the key file, then the password. Writes are pipelined: many requests are in
// flight at once, so a transfer does not wait for a round trip per block.
class SftpClient : public SftpTransport {
public:
    SftpClient();
    ~SftpClient() override;
    SftpClient(const SftpClient&) = delete;
    SftpClient& operator=(const SftpClient&) = delete;

    // The host takes "host", "host:port", "[v6]:port" or a bare IPv6 literal; port 22 by default.
    void SetHost(const std::string& host) override;
    void SetUser(const std::string& user) override;
    // The login password; with a key file, the key's passphrase instead, never sent to the server.
    void SetPassword(const std::string& password) override;
    void SetKeyFile(const std::string& path) override;
    // The account's `HostKey`: "SHA256:" and unpadded Base64; empty when none is trusted yet.
    void SetHostKey(const std::string& fingerprint) override;
    void SetLimits(const Limits& limits) override;
    void SetSafeReplace(bool on) override;
    bool WritingDirect() const override { return m_direct.load(); }

    void Connect() override;
    // Checks that `dir` (relative to the login folder unless it starts with "/"; empty for the
    // login folder itself) is a folder on the server; Put stores there.
    void ChangeDir(const std::string& dir) override;
    // Writes the part file and renames it onto the name (posix-rename@openssh.com where the
    // server offers it, else remove and rename); resuming stats the part file and writes on.
    void Put(const std::string& localPath, const std::string& remoteName = {}, const Progress& progress = {},
             PutMode mode = PutMode::Fresh) override;
    // Closes the channel and says goodbye to the server when the session is sound and idle; ends
    // a running operation on another thread at once, without a goodbye.
    void Disconnect() override;
    bool Connected() const override { return m_connected.load(); }

    // The host key the server presented at the last Connect that got that far.
    std::optional<HostKeyFacts> PresentedHostKey() const override;

private:
    struct Session;
    class OperationGuard;

    // Ends the session; `goodbye` closes a sound one as the server expects (see Disconnect).
    void CloseLocked(bool goodbye = false);
    [[noreturn]] void Rethrow(const char* abortedMessage);
    std::string RemotePath(const std::string& name) const;
    void Send(const ReadOnlyFile& file, const std::string& localPath, const std::string& name, std::uint64_t total,
              PutMode mode, const Progress& progress);
    bool Rename(const std::string& from, const std::string& to);
    bool Remove(const std::string& path);

    std::string m_host;
    std::string m_user;
    std::string m_password;
    std::string m_keyFile;
    std::string m_hostKey;
    Limits m_limits;
    bool m_safeReplace = true;
    std::atomic<bool> m_direct{false}; // this connection writes files under their own names

    std::unique_ptr<Waker> m_waker;
    std::unique_ptr<Session> m_session;
    std::atomic<bool> m_connected{false};
    std::string m_dir; // where Put stores, as sent on the wire

    mutable std::mutex m_factsMutex;
    std::optional<HostKeyFacts> m_presented;

    std::timed_mutex m_operation; // held by the running operation and by Disconnect
    std::mutex m_stateMutex;      // guards m_busy, m_busyThread, m_abort and m_socket
    bool m_busy = false;
    std::thread::id m_busyThread;
    bool m_abort = false;
    int m_socket = -1; // the session's socket, for shutting it down from another thread
};

} // namespace velmora

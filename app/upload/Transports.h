#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velmora {

class FtpClient;
class SftpTransport;
class Transport;
struct AccountSnapshot;

// One client per protocol and the choice among them by account, so that an upload, the queue
// and the commands drive a Transport and never ask which protocol runs.
class Transports {
public:
    Transports();
    ~Transports();
    Transports(const Transports&) = delete;
    Transports& operator=(const Transports&) = delete;

    // For the protocol's own settings that are not the account's (limits, trace). The SFTP client
    // comes from its module, loaded at the first use (Error naming the file when it cannot be).
    FtpClient& ftp() { return *m_ftp; }
    SftpTransport& sftp();

    // The client of the account's protocol, with the account's host, login and that protocol's
    // settings (TLS and passive for FTP; key file and host key for SFTP) made on it.
    Transport& For(const AccountSnapshot& account);

    // The passive flag as the account says at this moment; it applies to plain FTP only.
    void RereadPassive(bool passive);

    // Starts an upload: a Disconnect from now on also ends its waits between tries.
    void Arm();
    // Waits before another try; false at once when Disconnect came since Arm.
    bool Pause(std::chrono::milliseconds wait);

    // Hangs up whichever client is connected, and ends a Pause; from any thread.
    void Disconnect();
    bool Connected() const;

private:
    std::unique_ptr<FtpClient> m_ftp;
    std::unique_ptr<SftpTransport> m_sftp;
    mutable std::mutex m_sftpMutex; // m_sftp is made on one thread and hung up from any
    bool m_plainFtp = false;        // the last account chosen runs plain FTP
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseEnds;
    bool m_stopped = false; // Disconnect came since Arm
};

} // namespace velmora

#pragma once

#include "net/Transport.h"
#include "net/tls/CertificateFacts.h"
#include "net/tls/TlsTrust.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velmora {

class LocalFile;
class Waker;

// An FTP client for publishing files: plain FTP or FTP with explicit TLS, passive or active
// data connections, STOR only. Operations run on one thread at a time and throw Error with a
// message that names the cause; Disconnect and Connected may be called from any thread.
class FtpClient : public Transport {
public:
    enum class Tls { Off, Explicit };

    struct Limits {
        std::chrono::milliseconds connect{120000}; // name lookup, TCP connect, greeting
        std::chrono::milliseconds idle{60000};     // any wait for the server without progress
    };

    // bytes of this file sent so far, and the file's size
    using Progress = Transport::Progress;
    // one line per command sent ("> ") and reply line read ("< "); the password is masked
    using Trace = std::function<void(const std::string& line)>;

    FtpClient();
    ~FtpClient() override;
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Values used by the next Connect. The host takes "host", "host:port", "[v6]:port" or a bare
    // IPv6 literal; a port in it wins over SetPort.
    void SetHost(const std::string& host) override;
    void SetUser(const std::string& user) override;
    void SetPassword(const std::string& password) override;
    void SetPort(std::uint16_t port);
    void SetTls(Tls tls);
    // The account's narrowing of the certificate check, for every TLS connection (control and
    // data); the default checks the system's roots and the host's name.
    void SetTrust(const TlsTrust& trust);
    // Read at each Put. Secure uploads always use passive data connections.
    void SetPassive(bool passive);
    void SetLimits(const Limits& limits);
    void SetTrace(Trace trace);
    void SetSafeReplace(bool on) override;
    bool WritingDirect() const override { return m_direct.load(); }

    // Greeting, AUTH and TLS when secure, login, PBSZ/PROT when secure, FEAT/OPTS UTF8, TYPE I.
    // On failure the client is left disconnected.
    void Connect() override;
    // "CWD " and `dir` exactly as given (also empty); any reply but 200 or 250 fails.
    void ChangeDir(const std::string& dir) override;
    // Stores the local file under `remoteName` (its own name when empty) in the current
    // directory, replacing a file of that name: STOR of the part file, RNFR/RNTO onto the name.
    // Resuming asks the server the part file's SIZE and continues with REST where the server
    // announced "REST STREAM".
    void Put(const std::string& localPath, const std::string& remoteName = {}, const Progress& progress = {},
             PutMode mode = PutMode::Fresh) override;
    // Sends "QUIT" without waiting and closes; nothing when not connected. From another thread
    // it first ends the running operation at once (which then fails). From inside an operation
    // (a progress callback) it only ends that operation, which then closes the connection.
    void Disconnect() override;

    bool Connected() const override { return m_connected.load(); }
    // As STOR sent it: UTF-8 where the last Connect found the server speaking it, else Shift-JIS.
    std::string StoredNameBytes(const std::string& name) const override;
    // The certificate the server showed at the last Connect, once it was accepted (nothing
    // before, or for plain FTP). Read on the thread that connected.
    const std::optional<CertificateFacts>& ServerCertificate() const { return m_certificate; }

private:
    struct Session;
    struct DataChannel;
    class OperationGuard;

    void CloseLocked();
    Session& ConnectedSession();
    // Runs one operation's conversation; a failure other than a refusal (after which the session
    // is still sound) closes the connection.
    enum class OnRefusal { KeepSession, Close };
    template <typename Conversation>
    void Converse(OnRefusal onRefusal, const char* abortedMessage, Conversation&& conversation);

    // The steps of Connect, in their order.
    void ReadGreeting(const std::string& where);
    void SecureControl(const std::string& host, const std::string& where);
    void LogIn(const std::string& where);
    void ProtectData();
    void AskFeatures();
    void UseBinaryType();

    // The steps of Put, in their order.
    void OpenDataChannel(DataChannel& channel);
    void EnterPassive(DataChannel& channel);
    void OfferActive(DataChannel& channel);
    // The size the server gives for a file in the folder; none when it does not answer SIZE.
    std::optional<std::uint64_t> StoredSize(const std::string& wireName);
    std::uint64_t ResumeOffset(const std::string& wireName, std::uint64_t fileSize);
    void Transfer(const LocalFile& file, const std::string& name, const std::string& wireName, std::uint64_t offset,
                  const Progress& progress);
    void Store(const std::string& name, const std::string& wireName);
    void AcceptDataConnection(DataChannel& channel, const std::string& name);
    std::uint64_t SendAndClose(DataChannel& channel, const LocalFile& file, std::uint64_t offset,
                               const Progress& progress);
    void ReadTransferReply(const std::string& name);
    bool Rename(const std::string& fromWire, const std::string& toWire);
    bool Delete(const std::string& wireName);
    void FallBackToDirect(const std::string& why);

    std::string m_host;
    std::string m_user;
    std::string m_password;
    std::uint16_t m_port = 21;
    Tls m_tls = Tls::Off;
    TlsTrust m_trust;
    std::optional<CertificateFacts> m_certificate;
    std::atomic<bool> m_passive{false};
    Limits m_limits;
    Trace m_trace;
    bool m_safeReplace = true;
    std::atomic<bool> m_direct{false};    // this connection writes files under their own names
    std::atomic<bool> m_namesUtf8{false}; // the last Connect agreed on UTF-8 names

    std::unique_ptr<Waker> m_waker;
    std::unique_ptr<Session> m_session;
    std::atomic<bool> m_connected{false};

    std::timed_mutex m_operation; // held by the running operation and by Disconnect
    std::mutex m_stateMutex;      // guards m_busy, m_busyThread and m_abort
    bool m_busy = false;
    std::thread::id m_busyThread;
    bool m_abort = false;
};

} // namespace velmora

#pragma once

#include "accounts/NamePattern.h"
#include "net/Transport.h"
#include "net/ssh/SshHostKey.h"
#include "net/tls/CertificateFacts.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class Transports;
class AccountInEffect;
struct AccountSnapshot;

// An SFTP server's host key that the account does not trust (yet): what a person needs to decide.
struct HostKeyQuestion {
    HostKeyError::Kind kind = HostKeyError::Kind::Unknown;
    std::string account; // the account the drop ran with
    std::string host;    // as the account stores it
    HostKeyFacts presented;
    std::string stored;             // the account's "HostKey" (empty when Unknown)
    std::vector<std::string> paths; // the drop, to send again once the key is trusted
};

struct UploadResult {
    bool ok = false;
    std::string message;                         // what failed (empty on success)
    std::string addressText;                     // one address + CR LF per stored file (copy option on)
    std::vector<std::string> storedFiles;        // local paths stored, in order
    std::optional<CertificateError> certificate; // when the server's certificate was refused
    std::string account;                         // the account the drop went to
    std::vector<std::string> dropped;            // the drop, to send again after a decision
    std::optional<HostKeyQuestion> hostKey;      // the connection was refused for this host key
    std::string notice;                          // what went otherwise than asked, though it worked (direct writes)
    std::string historyError;                    // the history file refused a line; the files are stored all the same
};

// The text shown while the job waits to connect again: try `attempt` of `of`.
std::string ReconnectingText(int attempt, int of);

// One drop, without any window: with one snapshot of the account in effect, connect over the
// account's protocol, change to its folder, store each existing file in order, disconnect always.
// Each file is stored under the name the account's name pattern gives it (its own name without
// one), and its address is built from that name. A file whose stored name is that of an earlier
// file of the drop is not sent, and makes the drop fail with a message naming it.
// The passive flag, the copy option and the address prefix are read anew for each file.
class UploadJob {
public:
    // bytes sent so far of the whole drop, and the drop's total
    using Progress = std::function<void(std::uint64_t sent, std::uint64_t total)>;
    // called right after connecting (true) and after disconnecting (false)
    using ConnectedChanged = std::function<void(bool connected)>;

    // a line for the user while something takes time (waiting to connect again)
    using Status = std::function<void(const std::string& text)>;

    // How a connection lost in the middle of a file is tried again: up to `tries` new
    // connections per loss, after each wait in turn (the last one repeats).
    struct Retry {
        int tries = 3;
        std::vector<std::chrono::milliseconds> waits{std::chrono::seconds(1), std::chrono::seconds(3),
                                                     std::chrono::seconds(10)};
    };

    UploadJob(Transports& transports, const AccountInEffect& account);

    void SetRetry(const Retry& retry) { m_retry = retry; }
    void SetStatus(Status status) { m_status = std::move(status); }
    // The history file that gets a line for each stored file; none when empty.
    void SetHistory(std::string path) { m_history = std::move(path); }

    UploadResult Run(const std::vector<std::string>& paths, const Progress& progress = {},
                     const ConnectedChanged& connectedChanged = {});

private:
    struct Attempt;
    void PutWithRetries(Transport& client, const AccountSnapshot& account, const std::string& path,
                        const std::string& name, const Transport::Progress& progress);
    void Remember(UploadResult& result, const std::string& address) const;

    Transports& m_transports;
    const AccountInEffect& m_account;
    Retry m_retry;
    Status m_status;
    std::string m_history;
    NameSources m_names = SystemNameSources();
};

} // namespace velmora

#pragma once

#include "net/ssh/SshHostKey.h"
#include "net/tls/CertificateFacts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class Transports;
class AccountInEffect;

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
    std::string addressText;                     // prefix + own name + CR LF per stored file (copy option on)
    std::vector<std::string> storedFiles;        // local paths stored, in order
    std::optional<CertificateError> certificate; // when the server's certificate was refused
    std::string account;                         // the account the drop went to
    std::vector<std::string> dropped;            // the drop, to send again after a decision
    std::optional<HostKeyQuestion> hostKey;      // the connection was refused for this host key
};

// One drop, without any window: with one snapshot of the account in effect, connect over the
// account's protocol, change to its folder, store each existing file in order, disconnect always.
// A file with the own name of an earlier file of the drop is not sent, and makes the drop fail
// with a message naming it.
// The passive flag, the copy option and the address prefix are read anew for each file.
class UploadJob {
public:
    // bytes sent so far of the whole drop, and the drop's total
    using Progress = std::function<void(std::uint64_t sent, std::uint64_t total)>;
    // called right after connecting (true) and after disconnecting (false)
    using ConnectedChanged = std::function<void(bool connected)>;

    UploadJob(Transports& transports, const AccountInEffect& account);

    UploadResult Run(const std::vector<std::string>& paths, const Progress& progress = {},
                     const ConnectedChanged& connectedChanged = {});

private:
    Transports& m_transports;
    const AccountInEffect& m_account;
};

} // namespace velmora

#pragma once

#include "net/CertificateFacts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class FtpClient;
class AccountInEffect;

struct UploadResult {
    bool ok = false;
    std::string message;                  // what failed (empty on success)
    std::string addressText;              // prefix + own name + CR LF per stored file (copy option on)
    std::vector<std::string> storedFiles; // local paths stored, in order
    std::optional<CertificateError> certificate; // when the server's certificate was refused
    std::string account;                         // the account the drop went to
    std::vector<std::string> dropped;            // the drop, to send again after a decision
};

// One drop against the client, without any window: connect (plain or explicit TLS) with one
// snapshot of the account in effect, CWD, store each existing file in order, disconnect always.
// The passive flag, the copy option and the address prefix are read anew for each file.
class UploadJob {
public:
    // bytes sent so far of the whole drop, and the drop's total
    using Progress = std::function<void(std::uint64_t sent, std::uint64_t total)>;
    // called right after connecting (true) and after disconnecting (false)
    using ConnectedChanged = std::function<void(bool connected)>;

    UploadJob(FtpClient& client, const AccountInEffect& account);

    UploadResult Run(const std::vector<std::string>& paths, const Progress& progress = {},
                     const ConnectedChanged& connectedChanged = {});

private:
    FtpClient& m_client;
    const AccountInEffect& m_account;
};

} // namespace velmora

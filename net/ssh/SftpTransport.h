#pragma once

#include "net/Transport.h"
#include "net/ssh/SshHostKey.h"

#include <chrono>
#include <optional>
#include <string>

namespace velmora {

// What an SFTP upload needs beyond a Transport: the login key, the trusted host key and the time
// limits. Free of libssh, so that programs can hold an SFTP client that lives in a module they
// load only when an SFTP account is used.
class SftpTransport : public Transport {
public:
    struct Limits {
        // The whole of name lookup, TCP connect, SSH handshake, login and the start of SFTP.
        std::chrono::milliseconds connect{120000};
        // Each whole SFTP reply, and any wait for the server without progress.
        std::chrono::milliseconds idle{60000};
    };

    virtual void SetKeyFile(const std::string& path) = 0;
    // The account's `HostKey`: "SHA256:" and unpadded Base64; empty when none is trusted yet.
    virtual void SetHostKey(const std::string& fingerprint) = 0;
    virtual void SetLimits(const Limits& limits) = 0;

    // The host key the server presented at the last Connect that got that far.
    virtual std::optional<HostKeyFacts> PresentedHostKey() const = 0;
};

} // namespace velmora

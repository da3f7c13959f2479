#pragma once

#include "platform/Error.h"

#include <string>

namespace velmora {

// What a server presented as its host key, in the form OpenSSH's tools show it, so a person can
// compare it with what the server's administrator published.
struct HostKeyFacts {
    std::string type;        // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa", ...
    std::string fingerprint; // "SHA256:" and the unpadded Base64 of the SHA-256 of the key blob
};

// A connection refused because of the server's host key. The caller decides (a dialog, a
// command line hint) whether the presented key becomes the account's `HostKey`.
class HostKeyError : public Error {
public:
    enum class Kind {
        Unknown, // the account has no host key yet
        Changed, // the server presented another key than the one the account trusts
    };

    HostKeyError(Kind kind, const std::string& where, HostKeyFacts presented, std::string stored);

    Kind kind() const { return m_kind; }
    const HostKeyFacts& presented() const { return m_presented; }
    const std::string& stored() const { return m_stored; } // empty for Unknown

private:
    Kind m_kind;
    HostKeyFacts m_presented;
    std::string m_stored;
};

// "SHA256:" + unpadded Base64 of the SHA-256 of `blob` (the key in SSH wire format).
std::string HostKeyFingerprint(const std::string& blob);

// Passes when `expected` names the presented key; throws HostKeyError otherwise. Spaces around
// `expected` are ignored; the Base64 itself must match exactly.
void CheckHostKey(const HostKeyFacts& presented, const std::string& expected, const std::string& where);

} // namespace velmora

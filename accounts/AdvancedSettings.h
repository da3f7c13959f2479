#pragma once

#include "accounts/AccountStore.h"

#include <string>

namespace velmora {

// What the advanced dialog shows and changes of one account: the keys that have no room on the
// account form. It holds them from when the account is loaded until it is saved.
class AdvancedSettings {
public:
    AdvancedSettings() = default;
    explicit AdvancedSettings(const ServerAccount& account);

    // "NamePattern" (accounts/NamePattern.h); empty: a file keeps its own name.
    std::string namePattern;
    // "EncodeAddress": the name part of an address percent-encoded.
    bool encodeAddress = false;
    // The key file for an SFTP login; empty: the password logs in.
    std::string keyFile;

    // Empty when the pattern may be saved, else the message naming what is wrong (the same check
    // as the command line's).
    std::string PatternProblem() const;
    // The name the pattern would give a file called ownName now (the next upload's name but for
    // its random part); empty when the pattern is refused.
    std::string ExampleName(const std::string& ownName) const;

    // The stored trust as a user reads it, one line per key (the certificate's name and
    // fingerprint, the host key); empty when nothing is trusted beyond the system's roots.
    std::string TrustText() const;
    bool HasTrust() const;
    // Forgets the trusted certificate and host key: the next connection asks again.
    void ForgetTrust();

    // Moves the values into the account about to be written. The trust belongs to the host it
    // was given for: another host's server is asked about again instead of being refused as a
    // changed one.
    void ApplyTo(ServerAccount& account, const std::string& loadedHost) const;

private:
    std::string m_tlsName;
    std::string m_tlsPin;
    std::string m_hostKey;
};

} // namespace velmora

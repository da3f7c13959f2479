#pragma once

#include "support/TempDir.h"

#include <string>

namespace velmora::test {

// A throwaway certificate authority made with the openssl command, and server certificates:
// one it issued for localhost / 127.0.0.1 / ::1, one it issued for another name, and one
// self-signed that no one trusts. Clients trust the CA through SSL_CERT_FILE.
class TestCa {
public:
    TestCa();

    std::string CaFile() const { return m_dir / "ca.pem"; }
    std::string ServerCert() const { return m_dir / "server.pem"; }
    std::string ServerKey() const { return m_dir / "server.key"; }
    std::string WrongNameCert() const { return m_dir / "wrong.pem"; }
    std::string WrongNameKey() const { return m_dir / "wrong.key"; }
    std::string UntrustedCert() const { return m_dir / "untrusted.pem"; }
    std::string UntrustedKey() const { return m_dir / "untrusted.key"; }
    // Issued by the CA for localhost / 127.0.0.1 / ::1, valid only in the past.
    std::string ExpiredCert() const { return m_dir / "expired.pem"; }
    std::string ExpiredKey() const { return m_dir / "expired.key"; }

    // The SHA-256 fingerprint as `openssl x509 -fingerprint -sha256` prints it after "=".
    std::string Fingerprint(const std::string& certFile) const;

    // Points OpenSSL's default trust store of this process at the CA.
    void TrustInThisProcess() const;

private:
    void Issue(const std::string& name, const std::string& san);
    void IssueExpired(const std::string& name, const std::string& san);

    TempDir m_dir;
};

} // namespace velmora::test

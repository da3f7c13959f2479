#pragma once

#include "platform/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// What a server's certificate says, for the user deciding whether to trust it.
struct CertificateFacts {
    std::string subject;            // "CN=sv1234.hosting.example, O=..."
    std::vector<std::string> names; // subject alternative names: DNS names first, then addresses
    std::string issuer;
    std::string notBefore; // "2026-12-15 11:33:14 UTC"
    std::string notAfter;
    std::string sha256; // of the DER, "AB:CD:..." (32 uppercase pairs)
};

// Why a certificate was refused, in the terms of the decision the user can take.
enum class CertificateProblem {
    OtherName,  // a trusted, current certificate issued for another name
    NotTrusted, // no trusted root (self-signed, unknown issuer) or otherwise unacceptable
    Expired,    // trusted, but outside its validity dates
    PinChanged, // the account trusts one certificate, and the server showed another
};

// The words for a user ("別の名前で発行されています", ...).
std::string ProblemText(CertificateProblem problem);

// Why the TLS library refused a certificate (its verification result, X509_V_ERR_...), in the
// words the certificate question uses; a rarer result keeps the library's own words after them,
// so no detail is lost.
std::string RefusalReason(CertificateProblem problem, long verifyResult);

// A TLS connection refused because of the server's certificate; what the door and the command
// line need to offer the narrow decision that would accept it.
class CertificateError : public Error {
public:
    CertificateError(const std::string& message, CertificateProblem problem, CertificateFacts facts, std::string host,
                     std::string pinned)
        : Error(message), m_problem(problem), m_facts(std::move(facts)), m_host(std::move(host)),
          m_pinned(std::move(pinned))
    {
    }

    CertificateProblem problem() const { return m_problem; }
    const CertificateFacts& facts() const { return m_facts; }
    const std::string& host() const { return m_host; }     // the name the certificate was checked for
    const std::string& pinned() const { return m_pinned; } // the trusted fingerprint (PinChanged)

private:
    CertificateProblem m_problem;
    CertificateFacts m_facts;
    std::string m_host;
    std::string m_pinned;
};

// A fingerprint as a user may give it ("AB:CD:...", 64 hex digits, any case, "sha256:" before
// it) in the stored form, 32 uppercase pairs joined by colons; nothing when it is none of these.
std::optional<std::string> NormalizePin(const std::string& text);

} // namespace velmora

#pragma once

#include "net/tls/CertificateFacts.h"

#include <string>
#include <vector>

namespace velmora {

// The one narrow decision the door offers for a refused certificate.
enum class CertificateAnswer {
    TrustName,           // store the certificate's name as "TLSName" (trusted chain, another name)
    TrustCertificate,    // store its fingerprint as "TLSPin" (chain not trusted, or expired)
    TrustNewCertificate, // replace the "TLSPin" the server no longer matches
};

// What the door's question shows and offers, decided without a window.
struct CertificateQuestion {
    CertificateAnswer answer;
    std::string acceptCaption;      // the accepting button, with its access key
    std::string problem;            // what failed, in a user's words
    std::vector<std::string> names; // TrustName: the names to choose from
    int preselected = 0;            // TrustName: the first DNS name
    bool changed = false;           // old and new fingerprints side by side, with the warning
};

CertificateQuestion QuestionFor(const CertificateError& error);

// Stores the decision in the account's file ("TLSName" = value, or "TLSPin" = value); every other
// key stays. Throws Error when the account is gone or cannot be written.
void StoreCertificateDecision(const std::string& account, CertificateAnswer answer, const std::string& value);

// The account's file accepts the refused certificate by now (a decision stored while this drop was
// on its way): its pin is that certificate, or its TLS name is one the certificate carries and was
// not what it was checked for. The drop can go again without a question, and cannot be refused
// for the same reason twice.
bool CertificateAlreadyTrusted(const std::string& account, const CertificateError& refusal);

} // namespace velmora

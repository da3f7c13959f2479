#pragma once

#include "net/tls/CertificateFacts.h"
#include "net/tls/TlsTrust.h"

#include <optional>
#include <string>

typedef struct ssl_st SSL;
typedef struct x509_st X509;

namespace velmora {

// Sets up the check of the server's certificate on a connection before its handshake: the
// system's roots and `host` by default; the roots and `trust.name` instead of the host with a
// name; exactly the certificate of `trust.pin` with a pin. `pin` must outlive the connection
// (the check reads it during the handshake).
void PrepareCertificateCheck(SSL* ssl, const std::string& host, const TlsTrust& trust, const std::string* pin);

// After a failed handshake: the certificate error it was, with the facts of the certificate
// shown, or nothing when the failure was no certificate's.
std::optional<CertificateError> CertificateFailure(SSL* ssl, const std::string& where, const std::string& host,
                                                   const TlsTrust& trust);

CertificateFacts FactsOf(X509* certificate);
// SHA-256 over the DER, in the stored pin form.
std::string Sha256Fingerprint(X509* certificate);

} // namespace velmora

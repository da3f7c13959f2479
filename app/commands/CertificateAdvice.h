#pragma once

#include "net/tls/CertificateFacts.h"

#include <string>

namespace velmora {

// What the command line tells a user whose connection was refused over a certificate: the
// fingerprint, what changed, and the exact command that would accept the certificate for this
// one account. The command line never accepts anything by itself.
std::string CertificateAdvice(const std::string& accountName, const CertificateError& error);

// The "velmora account set ..." command that stores the narrow decision for this refusal.
std::string AcceptCommand(const std::string& accountName, const CertificateError& error);

// A word for a POSIX shell, quoted when it needs to be.
std::string ShellWord(const std::string& word);

} // namespace velmora

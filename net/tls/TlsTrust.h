#pragma once

#include <string>

namespace velmora {

// One account's narrowing of the default check (system roots + the host's name). Empty fields
// keep the default; nothing here can widen it beyond one name or one certificate.
struct TlsTrust {
    std::string name; // the certificate must carry this name instead of the host's
    std::string pin;  // only the certificate with this SHA-256 fingerprint (stored form) is accepted
};

} // namespace velmora

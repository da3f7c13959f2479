#pragma once

typedef struct ssl_ctx_st SSL_CTX;

namespace velmora {

// Has ctx trust the system's root certificates: OpenSSL's own places (SSL_CERT_FILE and
// SSL_CERT_DIR when set), and on Windows the certificates of the system's "ROOT" store unless
// SSL_CERT_FILE names the roots to use instead. False when none could be loaded.
bool LoadSystemRoots(SSL_CTX* ctx);

} // namespace velmora

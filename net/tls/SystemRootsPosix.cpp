/*
 * Adds OpenSSL's default certificate file and directory to the context's trust store.
 */
#include "net/tls/SystemRoots.h"

#include <openssl/ssl.h>

namespace velmora {

bool LoadSystemRoots(SSL_CTX* ctx) { return SSL_CTX_set_default_verify_paths(ctx) == 1; }

} // namespace velmora

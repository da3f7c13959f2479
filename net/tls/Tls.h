#pragma once

#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_session_st SSL_SESSION;

namespace velmora {

// The client side of TLS for one connection to a server: version-flexible, the server's
// certificate must chain to a root of the default trust store (SSL_CERT_FILE / SSL_CERT_DIR
// move it) and be issued for the host. There is no setting that turns verification off.
class TlsContext {
public:
    TlsContext();
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* Get() const { return m_ctx; }

private:
    SSL_CTX* m_ctx = nullptr;
};

struct SessionFree {
    void operator()(SSL_SESSION* s) const;
};
using SessionPtr = std::unique_ptr<SSL_SESSION, SessionFree>;

// The reason of the last OpenSSL failure on this thread, for messages ("certificate verify
// failed", "wrong version number"); empty when OpenSSL recorded none.
std::string TlsErrorReason();

} // namespace velmora

#include "net/tls/Tls.h"

#include "net/tls/SystemRoots.h"
#include "platform/Error.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace velmora {

TlsContext::TlsContext()
{
    m_ctx = SSL_CTX_new(TLS_client_method());
    if (!m_ctx)
        throw Error("TLS を用意できません: " + TlsErrorReason());
    SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
    if (!LoadSystemRoots(m_ctx)) {
        SSL_CTX_free(m_ctx);
        throw Error("信頼するルート証明書を読めません: " + TlsErrorReason());
    }
    // A server that closes without close_notify has still closed: report it as the end of the
    // stream and let the FTP replies say whether the transfer was complete.
    SSL_CTX_set_options(m_ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(m_ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

TlsContext::~TlsContext() { SSL_CTX_free(m_ctx); }

void SessionFree::operator()(SSL_SESSION* s) const { SSL_SESSION_free(s); }

std::string TlsErrorReason()
{
    std::string reason;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        const char* r = ERR_reason_error_string(e);
        if (!reason.empty())
            reason += "; ";
        reason += r ? r : ("error " + std::to_string(e));
    }
    return reason;
}

} // namespace velmora

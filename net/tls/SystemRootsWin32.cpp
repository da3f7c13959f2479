// OpenSSL on Windows knows no system certificates: the ROOT store's are copied into its store.
#include "net/tls/SystemRoots.h"

#include <cstdlib>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

namespace velmora {

bool LoadSystemRoots(SSL_CTX* ctx)
{
    // The paths OpenSSL was built with do not exist here; a missing one is no failure.
    SSL_CTX_set_default_verify_paths(ctx);
    ERR_clear_error();
    if (std::getenv("SSL_CERT_FILE") != nullptr)
        return true;
    HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr)
        return false;
    X509_STORE* trusted = SSL_CTX_get_cert_store(ctx);
    int added = 0;
    for (PCCERT_CONTEXT cert = ::CertEnumCertificatesInStore(store, nullptr); cert != nullptr;
         cert = ::CertEnumCertificatesInStore(store, cert)) {
        const unsigned char* der = cert->pbCertEncoded;
        X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded));
        if (x509 == nullptr)
            continue; // one the parser refuses is trusted by nobody
        if (X509_STORE_add_cert(trusted, x509) == 1)
            ++added;
        X509_free(x509);
    }
    ERR_clear_error(); // duplicates are refused by X509_STORE_add_cert, harmlessly
    ::CertCloseStore(store, 0);
    return added > 0;
}

} // namespace velmora

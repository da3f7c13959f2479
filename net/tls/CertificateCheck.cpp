/*
 * Sets up OpenSSL's check of a server certificate and, after a failed handshake, turns its result
 * into an error a user can act on. PrepareCertificateCheck runs before the handshake and chooses
 * between the pin callback and the chain check with a name. CertificateFailure runs afterwards on
 * the same connection and must get the same host and trust, since it reads the refusal in their
 * light. Both the pin callback and the reported facts use Sha256Fingerprint, so a pin copied from
 * the facts matches later.
 */
#include "net/tls/CertificateCheck.h"

#include "net/SocketHeaders.h"
#include "platform/PrintableText.h"

#include <ctime>
#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace velmora {

namespace {

// inet_pton returns 1 only for a complete address of its family; 16 bytes hold the larger one,
// IPv6. A host name fails both.
bool IsAddressLiteral(const std::string& host)
{
    unsigned char buf[16];
    return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// The account pinned this very certificate: it is accepted exactly when the leaf is the one
// pinned, whatever issued it and whenever it expires; any other is refused, also one the
// system's roots would accept.
int PinnedCertificateOnly(int, X509_STORE_CTX* ctx)
{
    // OpenSSL keeps the connection in the store context's extra data; its app data is the pin
    // PrepareCertificateCheck put there.
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
    const auto* pin = ssl ? static_cast<const std::string*>(SSL_get_app_data(ssl)) : nullptr;
    X509* leaf = X509_STORE_CTX_get0_cert(ctx);
    // OpenSSL may call this several times for one chain, so it looks at the leaf each time, not at
    // the certificate being visited. The comparison is exact text: the pin must be in the stored
    // form. An empty fingerprint from a failed digest can't match, because an empty pin is refused
    // first.
    if (pin && !pin->empty() && leaf && Sha256Fingerprint(leaf) == *pin)
        return 1;
    // Without an error set here the verify result could stay X509_V_OK, and CertificateFailure
    // would report no certificate error.
    X509_STORE_CTX_set_error(ctx, X509_V_ERR_CERT_REJECTED);
    return 0;
}

std::string NameText(const X509_NAME* name)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || !name)
        return {};
    // Leaving out the MSB escape keeps non-ASCII names readable instead of as \XX sequences;
    // PrintableText then handles what the server put in them.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    // `data` points into the BIO's own memory, so the text is copied out before the BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return size > 0 ? PrintableText(std::string_view(data, static_cast<std::size_t>(size))) : std::string();
}

std::string TimeText(const ASN1_TIME* time)
{
    std::tm tm{};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

// The length selects the family: 4 bytes are IPv4, 16 are IPv6. Any other length leaves the zeroed
// buffer as it is and gives an empty string.
std::string AddressText(const ASN1_OCTET_STRING* ip)
{
    char text[INET6_ADDRSTRLEN] = {};
    const int length = ASN1_STRING_length(ip);
    const unsigned char* bytes = ASN1_STRING_get0_data(ip);
    if (length == 4)
        ::inet_ntop(AF_INET, bytes, text, sizeof text);
    else if (length == 16)
        ::inet_ntop(AF_INET6, bytes, text, sizeof text);
    return text;
}

std::vector<std::string> AlternativeNames(X509* certificate)
{
    // Two lists, because a certificate may mix the kinds: address, DNS name, address comes out as
    // DNS name, address, address.
    std::vector<std::string> dns, addresses;
    // Null when the certificate has no such extension; the loop condition and GENERAL_NAMES_free
    // both accept that. Otherwise it is a decoded copy that must be freed here.
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        if (name->type == GEN_DNS) {
            const ASN1_IA5STRING* s = name->d.dNSName;
            // Shown on the terminal and in the dialog: the server chose these bytes.
            dns.push_back(PrintableText(std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                                         static_cast<std::size_t>(ASN1_STRING_length(s)))));
        } else if (name->type == GEN_IPADD) {
            addresses.push_back(AddressText(name->d.iPAddress));
        }
    }
    GENERAL_NAMES_free(names);
    dns.insert(dns.end(), addresses.begin(), addresses.end());
    return dns;
}

bool IsNameMismatch(long error)
{
    return error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH ||
           error == X509_V_ERR_EMAIL_MISMATCH;
}

bool IsDateError(long error) { return error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID; }

// The chain and dates alone, as the handshake checked them but without any name: tells a
// certificate for another name apart from one that would fail anyway.
long ChainResult(SSL* ssl, X509* leaf)
{
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!ctx || X509_STORE_CTX_init(ctx.get(), SSL_CTX_get_cert_store(SSL_get_SSL_CTX(ssl)), leaf,
                                    SSL_get_peer_cert_chain(ssl)) != 1)
        return X509_V_ERR_UNSPECIFIED;
    // Applies OpenSSL's defaults for checking a server's certificate, its purpose included; no
    // host is set, so no name can fail.
    X509_STORE_CTX_set_default(ctx.get(), "ssl_server");
    const long result = X509_verify_cert(ctx.get()) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx.get());
    // The second verification may leave entries in the thread's OpenSSL error queue, where a later
    // call's error handling would find them.
    ERR_clear_error();
    return result;
}

} // namespace

void PrepareCertificateCheck(SSL* ssl, const std::string& host, const TlsTrust& trust, const std::string* pin)
{
    // Server name indication carries host names only, not addresses. It sends `host` even when the
    // certificate is checked for `trust.name`.
    if (!IsAddressLiteral(host))
        SSL_set_tlsext_host_name(ssl, host.c_str()); // the server picks its certificate by it
    // A pin replaces the name check altogether, hence the early return. `trust.pin` selects this
    // mode, but the callback compares with `*pin`. Only this branch sets the verify mode;
    // otherwise the connection keeps the one it has.
    if (!trust.pin.empty()) {
        SSL_set_app_data(ssl, const_cast<std::string*>(pin));
        SSL_set_verify(ssl, SSL_VERIFY_PEER, PinnedCertificateOnly);
        return;
    }
    const std::string& name = trust.name.empty() ? host : trust.name;
    // An address is matched against the certificate's address entries, a name against its DNS
    // names, so each needs its own call.
    if (IsAddressLiteral(name)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str());
    } else {
        // "*.example.com" may still match, but a pattern such as "w*.example.com" doesn't.
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(ssl, name.c_str());
    }
}

std::optional<CertificateError> CertificateFailure(SSL* ssl, const std::string& where, const std::string& host,
                                                   const TlsTrust& trust)
{
    // This is also X509_V_OK when the handshake failed before any certificate was checked.
    const long verify = SSL_get_verify_result(ssl);
    if (verify == X509_V_OK)
        return std::nullopt;
    // The chain as the server sent it is kept also when its check failed; its first is the leaf.
    STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl);
    // Borrowed from the connection's chain, so it is not freed here.
    X509* leaf = chain && sk_X509_num(chain) > 0 ? sk_X509_value(chain, 0) : nullptr;
    if (!leaf)
        return std::nullopt;
    CertificateFacts facts = FactsOf(leaf);
    const std::string checked = trust.name.empty() ? host : trust.name;
    const std::string head = where + ": " + host + " との TLS 接続に失敗しました: ";
    if (!trust.pin.empty()) {
        // The message takes the fingerprint from `facts` before the next statement moves them
        // away.
        const std::string message = head + ProblemText(CertificateProblem::PinChanged) + " (信頼した証明書 SHA-256 " +
                                    trust.pin + "、今回の証明書 SHA-256 " + facts.sha256 + ")";
        return CertificateError(message, CertificateProblem::PinChanged, std::move(facts), checked, trust.pin);
    }
    CertificateProblem problem = CertificateProblem::NotTrusted;
    long cause = verify;
    // A name mismatch can hide a worse fault. With a self-signed certificate for another name, the
    // check without names returns the self-signed error, so the problem stays NotTrusted; only a
    // chain that passes becomes OtherName.
    if (IsNameMismatch(verify))
        cause = ChainResult(ssl, leaf);
    if (cause == X509_V_OK)
        problem = CertificateProblem::OtherName;
    else if (IsDateError(cause))
        problem = CertificateProblem::Expired;
    // The wording gets the handshake's own result, not `cause`.
    return CertificateError(head + RefusalReason(problem, verify), problem, std::move(facts), checked, {});
}

CertificateFacts FactsOf(X509* certificate)
{
    CertificateFacts facts;
    facts.subject = NameText(X509_get_subject_name(certificate));
    facts.names = AlternativeNames(certificate);
    facts.issuer = NameText(X509_get_issuer_name(certificate));
    facts.notBefore = TimeText(X509_get0_notBefore(certificate));
    facts.notAfter = TimeText(X509_get0_notAfter(certificate));
    facts.sha256 = Sha256Fingerprint(certificate);
    return facts;
}

std::string Sha256Fingerprint(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // An empty string means the digest failed.
    if (X509_digest(certificate, EVP_sha256(), digest, &size) != 1)
        return {};
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        if (i)
            text += ':';
        // High half first: byte 0xAB gives "AB". 32 bytes make 64 digits and 31 colons, 95
        // characters.
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

} // namespace velmora

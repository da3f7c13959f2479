/*
 * Supplies the wording for refused certificates and brings a typed fingerprint into the single
 * form in which pins are compared. RefusalReason builds on ProblemText, so both give the same
 * sentence for a problem. NormalizePin checks form only and knows nothing of a certificate.
 */
#include "net/tls/CertificateFacts.h"

#include <openssl/x509_vfy.h>

#include <cctype>

namespace velmora {

std::string ProblemText(CertificateProblem problem)
{
    switch (problem) {
    case CertificateProblem::OtherName:
        return "証明書が別の名前で発行されています";
    case CertificateProblem::NotTrusted:
        return "証明書が信頼できる発行者のものではありません (自己署名など)";
    case CertificateProblem::Expired:
        return "証明書の有効期限が切れているか、まだ有効になっていません";
    case CertificateProblem::PinChanged:
        return "証明書が、信頼したときのものから変わっています";
    }
    // Reached only by a value outside the enumeration; a switch without default lets compilers
    // warn about a new enumerator left out.
    return {};
}

std::string RefusalReason(CertificateProblem problem, long verifyResult)
{
    switch (verifyResult) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return ProblemText(problem);
    // These results say more than the problem's sentence does, such as a revoked certificate
    // reported as NotTrusted.
    default:
        return ProblemText(problem) + " (" + X509_verify_cert_error_string(verifyResult) + ")";
    }
}

std::optional<std::string> NormalizePin(const std::string& text)
{
    std::string rest = text;
    if (rest.size() >= 7) {
        std::string head = rest.substr(0, 7);
        // Only the copied prefix is lowercased, so "SHA256:" is recognised too.
        for (char& c : head)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head == "sha256:")
            rest.erase(0, 7);
    }
    std::string hex;
    // One colon anywhere demands the full pair layout, so half-separated text is refused.
    const bool colons = rest.find(':') != std::string::npos;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // In "AB:CD:EF" the colons stand at indexes 2 and 5, both 2 modulo 3.
        if (colons && i % 3 == 2) {
            if (c != ':')
                return std::nullopt;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // 64 digits and 31 colons make 95. The length check refuses a trailing colon, which the loop
    // accepts at index 95.
    if (hex.size() != 64 || (colons && rest.size() != 95))
        return std::nullopt;
    std::string pin;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (i)
            pin += ':';
        pin += hex.substr(i, 2);
    }
    return pin;
}

} // namespace velmora

// The reason a refused certificate is given with: the certificate question's words for what the
// TLS library reports, and the library's own words kept only for a reason those words do not cover.
#include "net/tls/CertificateFacts.h"

#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

namespace velmora {
namespace {

struct ReasonCase {
    const char* name;
    long verifyResult;
    CertificateProblem problem;
    const char* expected;      // the question's words
    bool libraryWords = false; // followed by the TLS library's own, in brackets
};

class RefusalReasonText : public testing::TestWithParam<ReasonCase> {};

TEST_P(RefusalReasonText, SaysItInTheQuestionsWords)
{
    const ReasonCase& c = GetParam();
    std::string expected = c.expected;
    if (c.libraryWords)
        expected += std::string(" (") + X509_verify_cert_error_string(c.verifyResult) + ")";
    EXPECT_EQ(RefusalReason(c.problem, c.verifyResult), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Results, RefusalReasonText,
    testing::Values(
        ReasonCase{"self_signed", X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, CertificateProblem::NotTrusted,
                   "証明書が信頼できる発行者のものではありません (自己署名など)"},
        ReasonCase{"self_signed_in_chain", X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, CertificateProblem::NotTrusted,
                   "証明書が信頼できる発行者のものではありません (自己署名など)"},
        ReasonCase{"unknown_issuer", X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, CertificateProblem::NotTrusted,
                   "証明書が信頼できる発行者のものではありません (自己署名など)"},
        ReasonCase{"expired", X509_V_ERR_CERT_HAS_EXPIRED, CertificateProblem::Expired,
                   "証明書の有効期限が切れているか、まだ有効になっていません"},
        ReasonCase{"not_yet_valid", X509_V_ERR_CERT_NOT_YET_VALID, CertificateProblem::Expired,
                   "証明書の有効期限が切れているか、まだ有効になっていません"},
        ReasonCase{"host_name", X509_V_ERR_HOSTNAME_MISMATCH, CertificateProblem::OtherName,
                   "証明書が別の名前で発行されています"},
        ReasonCase{"address", X509_V_ERR_IP_ADDRESS_MISMATCH, CertificateProblem::OtherName,
                   "証明書が別の名前で発行されています"},
        // Another name on a chain that fails as well: the chain's problem is the one to decide on.
        ReasonCase{"host_name_untrusted_chain", X509_V_ERR_HOSTNAME_MISMATCH, CertificateProblem::NotTrusted,
                   "証明書が信頼できる発行者のものではありません (自己署名など)"},
        // No words of ours for this one: the library's follow, nothing is hidden.
        ReasonCase{"rare", X509_V_ERR_INVALID_PURPOSE, CertificateProblem::NotTrusted,
                   "証明書が信頼できる発行者のものではありません (自己署名など)", true}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora

/*
 * Maps a refused server certificate to the question put to the user, stores the answer in the
 * account, and tells whether a stored answer already covers a refusal. Trusting a name sets
 * tlsName; the other two answers set tlsPin. The account is read anew on each call, so decisions
 * stored in the meantime count.
 */
#include "app/trust/CertificateDecision.h"

#include "accounts/AccountStore.h"
#include "net/SocketHeaders.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace velmora {

namespace {

bool IsDnsName(const std::string& name)
{
    unsigned char buf[16];
    return ::inet_pton(AF_INET, name.c_str(), buf) != 1 && ::inet_pton(AF_INET6, name.c_str(), buf) != 1;
}

} // namespace

CertificateQuestion QuestionFor(const CertificateError& error)
{
    CertificateQuestion q;
    q.problem = ProblemText(error.problem());
    const std::vector<std::string>& names = error.facts().names;
    if (error.problem() == CertificateProblem::PinChanged) {
        q.answer = CertificateAnswer::TrustNewCertificate;
        q.acceptCaption = "新しい証明書を信頼する(&T)";
        q.changed = true;
    } else if (error.problem() == CertificateProblem::OtherName && !names.empty()) {
        q.answer = CertificateAnswer::TrustName;
        q.acceptCaption = "証明書の名前で接続する(&N)";
        q.names = names;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (IsDnsName(names[i])) {
                q.preselected = static_cast<int>(i);
                break;
            }
    } else {
        // A name mismatch also lands here when the certificate lists no names, as there is then
        // none to choose.
        q.answer = CertificateAnswer::TrustCertificate;
        q.acceptCaption = "この証明書を信頼する(&T)";
    }
    return q;
}

void StoreCertificateDecision(const std::string& name, CertificateAnswer answer, const std::string& value)
{
    if (!IsValidAccountName(name) || !IsPlainFile(AccountFilePath(name)))
        throw Error("アカウント「" + name + "」はありません");
    ServerAccount account = ReadAccount(name);
    if (answer == CertificateAnswer::TrustName)
        account.tlsName = value;
    else
        account.tlsPin = value;
    WriteAccount(account);
}

bool CertificateAlreadyTrusted(const std::string& name, const CertificateError& refusal)
{
    if (!IsValidAccountName(name) || !IsPlainFile(AccountFilePath(name)))
        return false;
    const ServerAccount account = ReadAccount(name);
    const CertificateFacts& facts = refusal.facts();
    if (refusal.problem() == CertificateProblem::OtherName)
        return !account.tlsName.empty() && account.tlsName != refusal.host() &&
               std::find(facts.names.begin(), facts.names.end(), account.tlsName) != facts.names.end();
    // Without the first test, an empty fingerprint would match an account that has no pin.
    return !facts.sha256.empty() && account.tlsPin == facts.sha256 && refusal.pinned() != facts.sha256;
}

} // namespace velmora

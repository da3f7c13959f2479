#include "app/trust/HostKeyDecision.h"

#include "accounts/AccountStore.h"
#include "platform/FileSystem.h"

namespace velmora {

std::string HostKeyDecision::caption() const { return changed() ? "ホスト鍵が変わっています" : "ホスト鍵の確認"; }

std::string HostKeyDecision::facts() const
{
    const HostKeyQuestion& q = m_question;
    std::string text = "サーバー: " + q.host + "\n鍵の種類: " + q.presented.type + "\n";
    if (changed())
        text += "信頼している指紋:\n  " + q.stored + "\n提示された指紋:\n  " + q.presented.fingerprint;
    else
        text += "指紋 (SHA-256):\n  " + q.presented.fingerprint;
    return text;
}

std::string HostKeyDecision::warning() const
{
    if (!changed())
        return {};
    return "サーバーの鍵が以前と違います。誰かが通信の間に入っているおそれがあります。"
           "管理者に鍵を変えたか確かめるまで、信頼しないでください。";
}

std::string HostKeyDecision::trustCaption() const
{
    return changed() ? "新しい鍵を信頼する(&T)" : "信頼して接続する(&T)";
}

bool HostKeyDecision::Trust() const
{
    const HostKeyQuestion& q = m_question;
    if (!IsValidAccountName(q.account) || !IsPlainFile(AccountFilePath(q.account)))
        return false;
    ServerAccount account = ReadAccount(q.account);
    if (!account.ssh || account.host != q.host || account.hostKey != q.stored)
        return false;
    account.hostKey = q.presented.fingerprint;
    WriteAccount(account);
    return true;
}

bool HostKeyDecision::AlreadyTrusted() const
{
    const HostKeyQuestion& q = m_question;
    if (!IsValidAccountName(q.account) || !IsPlainFile(AccountFilePath(q.account)))
        return false;
    const ServerAccount account = ReadAccount(q.account);
    return account.ssh && account.host == q.host && !q.presented.fingerprint.empty() &&
           account.hostKey == q.presented.fingerprint;
}

} // namespace velmora

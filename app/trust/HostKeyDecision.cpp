/*
 * Words the question about an SFTP server's host key and applies the answer to the account's file.
 * The texts depend on whether the key is new or changed. Trust and AlreadyTrusted both read the
 * account again, so they judge it as it is now: the first needs the key from the time of the
 * question to be still in place, the second needs the presented key to be there already.
 */
#include "app/trust/HostKeyDecision.h"

#include "accounts/AccountStore.h"
#include "platform/FileSystem.h"

namespace velmora {

std::string HostKeyDecision::caption() const { return changed() ? "ホスト鍵が変わっています" : "ホスト鍵の確認"; }

std::string HostKeyDecision::problem() const
{
    return changed() ? "ホスト鍵が、信頼したときのものから変わっています"
                     : "このサーバーのホスト鍵はまだ信頼されていません";
}

std::string HostKeyDecision::warning() const
{
    if (!changed())
        return {};
    return "サーバーが鍵を替えたのでなければ、\n"
           "だれかが間に入って通信を盗み見ようとしているおそれがあります。\n"
           "サーバーの管理者に確かめてから決めてください。";
}

namespace {

// The public key file an OpenSSH server keeps for this type of key.
std::string HostKeyFile(const std::string& type)
{
    // Stays for a type not recognised below, so that the command shown matches every host key file
    // by shell wildcard.
    std::string kind = "*";
    // ECDSA types carry their curve, as in "ecdsa-sha2-nistp256", hence the prefix test; rfind
    // from position 0 looks only at the start.
    if (type == "ssh-ed25519")
        kind = "ed25519";
    else if (type.rfind("ecdsa-", 0) == 0)
        kind = "ecdsa";
    else if (type == "ssh-rsa" || type.rfind("rsa-", 0) == 0)
        kind = "rsa";
    return "/etc/ssh/ssh_host_" + kind + "_key.pub";
}

} // namespace

std::string HostKeyDecision::advice() const
{
    return "指紋がサーバーの鍵のものと同じか確かめてから信頼してください。\n"
           "サーバーでは次のコマンドで表示できます:\n"
           "  ssh-keygen -lf " +
           HostKeyFile(m_question.presented.type) +
           "\n"
           "このアカウントは今後この鍵だけを受け入れます。";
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
    // If the stored key went from A to B while the question was open, an answer given about A must
    // not overwrite B.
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
    // An empty fingerprint would otherwise equal the empty key of an account that trusts none yet.
    return account.ssh && account.host == q.host && !q.presented.fingerprint.empty() &&
           account.hostKey == q.presented.fingerprint;
}

} // namespace velmora

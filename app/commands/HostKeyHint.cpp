/*
 * Words the advice given after a host key was refused: the presented key, what to compare it with,
 * and the command that would trust it. HostKeyHint embeds the result of TrustHostKeyCommand, which
 * uses ShellQuoted for the account name. Nothing is trusted or stored here.
 */
#include "app/commands/HostKeyHint.h"

#include "app/upload/UploadJob.h"

namespace velmora {

std::string ShellQuoted(const std::string& text)
{
    // Empty text is not plain, since without quotes it would vanish from the command line.
    const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_-.,:/@%+=") == std::string::npos;
    if (plain)
        return text;
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string TrustHostKeyCommand(const HostKeyQuestion& question)
{
    // Both forms share this option and differ only in order: an account named -x gives "--host-key
    // ... -- -x", other names come first.
    const std::string option = "--host-key " + question.presented.fingerprint;
    // After "--", a name that starts with "-" stays a name.
    if (!question.account.empty() && question.account.front() == '-')
        return "velmora account set " + option + " -- " + ShellQuoted(question.account);
    return "velmora account set " + ShellQuoted(question.account) + " " + option;
}

std::string HostKeyHint(const HostKeyQuestion& question)
{
    std::string hint = "サーバー " + question.host + " のホスト鍵: " + question.presented.type + " " +
                       question.presented.fingerprint + "\n";
    // For a changed key the stored one is shown too, so that the user can see both sides before
    // trusting the new one.
    if (question.kind == HostKeyError::Kind::Changed)
        hint += "信頼している鍵: " + question.stored +
                "\n鍵が変わった理由をサーバーの管理者に確かめるまで、新しい鍵を信頼しないでください。\n";
    else
        hint += "サーバーの管理者が公開している指紋と同じか確かめてください。\n";
    hint += "同じなら、次のコマンドでこの鍵を信頼します:\n  " + TrustHostKeyCommand(question) + "\n";
    return hint;
}

} // namespace velmora

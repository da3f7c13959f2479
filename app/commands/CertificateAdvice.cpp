/*
 * Builds the text shown when a connection is refused over a certificate, ending in a command the
 * user can paste to accept it. CertificateAdvice lays out the fingerprints and names,
 * AcceptCommand picks the option that fits the problem, and ShellWord quotes what goes into the
 * command. These functions only return strings; storing the decision is left to the user running
 * the command.
 */
#include "app/commands/CertificateAdvice.h"

#include "app/commands/Options.h"

namespace velmora {

namespace {

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

std::string ShellWord(const std::string& word)
{
    // An empty word goes on to the quoting below and becomes '', so the shell still counts it as
    // an argument.
    if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                                "_-.:/@%+=,") == std::string::npos)
        return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string AcceptCommand(const std::string& accountName, const CertificateError& error)
{
    const std::string head = "velmora account set " + ShellWord(accountName) + " ";
    const CertificateFacts& facts = error.facts();
    // A name mismatch is settled by expecting the first name in the certificate. Without a name to
    // offer, it is pinned by fingerprint like the other problems.
    if (error.problem() == CertificateProblem::OtherName && !facts.names.empty())
        return head + "--tls-name " + ShellWord(facts.names.front());
    return head + "--tls-pin " + facts.sha256;
}

std::string CertificateAdvice(const std::string& accountName, const CertificateError& error)
{
    const CertificateFacts& facts = error.facts();
    std::string text = std::string(kMessagePrefix) + ProblemText(error.problem()) + "\n";
    if (error.problem() == CertificateProblem::PinChanged) {
        text += std::string(kMessagePrefix) + "信頼した証明書 SHA-256: " + error.pinned() + "\n";
        text += std::string(kMessagePrefix) + "今回の証明書 SHA-256:   " + facts.sha256 + "\n";
        text +=
            std::string(kMessagePrefix) +
            "だれかがサーバーとの間に入っているおそれがあります。サーバーの管理者に証明書を替えたか確かめてください\n";
    } else {
        text += std::string(kMessagePrefix) + "証明書 SHA-256: " + facts.sha256 + "\n";
        if (!facts.names.empty())
            text += std::string(kMessagePrefix) + "証明書の名前: " + Joined(facts.names) + "\n";
    }
    text += std::string(kMessagePrefix) + "内容を確かめたうえで受け入れるには、次のコマンドを実行してください:\n";
    text += "  " + AcceptCommand(accountName, error) + "\n";
    return text;
}

} // namespace velmora

#include "net/ssh/SshAuth.h"

#include "net/LoginRefused.h"
#include "net/ssh/SshSession.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Wipe.h"

#include <libssh/libssh.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmora {

namespace {

// libssh would ask on the terminal for a passphrase it was not given; we never prompt.
int NoPrompt(const char*, char*, size_t, int, int, void*) { return -1; }

std::string Join(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "、") + p;
    return out;
}

class Attempt {
public:
    Attempt(SshSession& session, const Deadline& deadline) : m_session(session), m_deadline(deadline) {}

    // True when logged in; false to go on with the next method.
    bool Done(int rc, const std::string& method, bool counts = true)
    {
        if (rc == SSH_AUTH_SUCCESS)
            return true;
        if (rc == SSH_AUTH_ERROR)
            m_session.Fail("認証中にエラーが起きました (" + method + ")", m_deadline);
        if (rc != SSH_AUTH_PARTIAL && counts)
            m_refused.push_back(method);
        return false;
    }
    int Methods() { return ssh_userauth_list(m_session.Get(), nullptr); }
    void Note(const std::string& why) { m_notes.push_back(why); }

    [[noreturn]] void Refused() const
    {
        std::string message = "認証に失敗しました";
        if (!m_refused.empty())
            message += " (" + Join(m_refused) + ")";
        else
            message += " (使える認証方式がありません)";
        for (const std::string& note : m_notes)
            message += "。" + note;
        throw LoginRefused(m_session.Where(), message);
    }

private:
    SshSession& m_session;
    const Deadline& m_deadline;
    std::vector<std::string> m_refused;
    std::vector<std::string> m_notes;
};

// The key file's text, read here rather than by libssh, whose file functions take names in the
// ANSI code page on Windows: that cannot hold every user's folder name. False with why set when
// it cannot be read.
bool ReadKeyFile(const std::string& path, std::string& text, std::string& why)
{
    std::error_code ec;
    text = ReadWholeFile(path, ec);
    if (ec)
        why = ec.message();
    return !ec;
}

// Answers the prompts of keyboard-interactive with the password, as servers that turn off the
// "password" method ask for it this way. Each round may wait only for what is left of the login's
// time.
int KeyboardInteractive(SshSession& session, const std::string& password, const Deadline& deadline)
{
    ssh_session s = session.Get();
    session.LimitTo(deadline);
    int rc = ssh_userauth_kbdint(s, nullptr, nullptr);
    for (int round = 0; rc == SSH_AUTH_INFO && round < 4; ++round) {
        const int prompts = ssh_userauth_kbdint_getnprompts(s);
        for (int i = 0; i < prompts; ++i) {
            char echo = 0;
            ssh_userauth_kbdint_getprompt(s, static_cast<unsigned>(i), &echo);
            if (echo) // a question that is not the password
                return SSH_AUTH_DENIED;
            if (ssh_userauth_kbdint_setanswer(s, static_cast<unsigned>(i), password.c_str()) < 0)
                return SSH_AUTH_ERROR;
        }
        session.LimitTo(deadline);
        rc = ssh_userauth_kbdint(s, nullptr, nullptr);
    }
    return rc == SSH_AUTH_INFO ? SSH_AUTH_DENIED : rc;
}

} // namespace

void AuthenticateSsh(SshSession& session, const SshCredentials& credentials, const Deadline& deadline)
{
    ssh_session s = session.Get();
    if (ssh_options_set(s, SSH_OPTIONS_USER, credentials.user.c_str()) != 0)
        session.Fail("ユーザー名を設定できません", deadline);
    Attempt attempt(session, deadline);

    session.LimitTo(deadline);
    if (attempt.Done(ssh_userauth_none(s, nullptr), "none", false))
        return;
    int methods = attempt.Methods();

#ifndef _WIN32 // libssh speaks to no agent on Windows
    const char* agent = std::getenv("SSH_AUTH_SOCK");
    if ((methods & SSH_AUTH_METHOD_PUBLICKEY) && agent != nullptr && *agent != '\0') {
        session.LimitTo(deadline);
        if (attempt.Done(ssh_userauth_agent(s, nullptr), "ssh-agent の鍵"))
            return;
        methods = attempt.Methods();
    }
#endif

    // With a key file the password field holds the key's passphrase. That is decided by the
    // account alone, before anything the server lists: a passphrase is never offered as a login
    // password, also when the server takes no keys or the key file cannot be read.
    const bool passwordIsPassphrase = !credentials.keyFile.empty();
    if (!credentials.keyFile.empty() && !(methods & SSH_AUTH_METHOD_PUBLICKEY)) {
        attempt.Note("サーバーは鍵による認証を受け付けていません (鍵ファイル \"" + credentials.keyFile + "\")");
    } else if (!credentials.keyFile.empty()) {
        std::string why;
        std::string keyText;
        const WipeOnExit wipeKey(keyText); // a private key
        ssh_key key = nullptr;
        if (!ReadKeyFile(credentials.keyFile, keyText, why)) {
            attempt.Note("鍵ファイル \"" + credentials.keyFile + "\" を開けません: " + why);
        } else if (ssh_pki_import_privkey_base64(keyText.c_str(), nullptr, NoPrompt, nullptr, &key) != SSH_OK) {
            key = nullptr;
            if (credentials.password.empty() ||
                ssh_pki_import_privkey_base64(keyText.c_str(), credentials.password.c_str(), NoPrompt, nullptr, &key) !=
                    SSH_OK) {
                key = nullptr;
                attempt.Note("鍵ファイル \"" + credentials.keyFile +
                             "\" を読めません (パスフレーズ (パスワード欄) が違うか、鍵の形式が正しくありません)");
            }
        }
        if (key != nullptr) {
            session.LimitTo(deadline);
            const int rc = ssh_userauth_publickey(s, nullptr, key);
            ssh_key_free(key);
            if (attempt.Done(rc, "鍵ファイル"))
                return;
            methods = attempt.Methods();
        }
    }

    if (!credentials.password.empty() && !passwordIsPassphrase) {
        if (methods & SSH_AUTH_METHOD_PASSWORD) {
            session.LimitTo(deadline);
            if (attempt.Done(ssh_userauth_password(s, nullptr, credentials.password.c_str()), "パスワード"))
                return;
            methods = attempt.Methods();
        }
        if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
            if (attempt.Done(KeyboardInteractive(session, credentials.password, deadline),
                             "キーボード対話のパスワード"))
                return;
        }
    }
    attempt.Refused();
}

} // namespace velmora

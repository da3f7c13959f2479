#pragma once

// The real servers an upload is tested against, behind one face: each starts on loopback and
// puts an account for itself in effect, reached directly or through another host (a proxy).
#include "accounts/AccountStore.h"
#include "app/upload/AccountInEffect.h"
#include "support/RealServers.h"
#include "support/SshServers.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace velmora::test {

enum class SiteKind { Vsftpd, Pyftpd, Sshd, AsyncSsh };

inline std::ostream& operator<<(std::ostream& os, SiteKind kind)
{
    const char* names[] = {"vsftpd", "pyftpdlib", "sshd", "asyncssh"};
    return os << names[static_cast<int>(kind)];
}

class Site {
public:
    explicit Site(SiteKind kind) : m_kind(kind)
    {
        switch (kind) {
        case SiteKind::Vsftpd:
            m_ftp = std::make_unique<VsftpdServer>();
            break;
        case SiteKind::Pyftpd:
            m_ftp = std::make_unique<PyftpdServer>();
            break;
        case SiteKind::Sshd:
            m_sshd = std::make_unique<OpenSshServer>();
            break;
        case SiteKind::AsyncSsh:
            m_asyncssh = std::make_unique<AsyncSshServer>();
            break;
        }
        std::filesystem::create_directories(Root());
    }

    bool Ssh() const { return m_kind == SiteKind::Sshd || m_kind == SiteKind::AsyncSsh; }
    std::string Host() const { return m_ftp ? m_ftp->Host() : m_sshd ? m_sshd->Host() : m_asyncssh->Host(); }
    // The account's upload folder on disk (in the login folder), ending in "/".
    std::string Root() const
    {
        return (m_ftp ? m_ftp->Root() : m_sshd ? m_sshd->Root() : m_asyncssh->Root()) + "/" + Folder() + "/";
    }

    // The account of this server in effect, at `host` (the server's own when empty), with what
    // `change` makes of it.
    void PutInEffect(AccountInEffect& state, bool safeReplace = true, const std::string& host = {},
                     const std::function<void(ServerAccount&)>& change = {}) const
    {
        ServerAccount account;
        account.name = "site";
        account.host = host.empty() ? Host() : host;
        account.passive = true;
        account.url = "https://example.jp/";
        account.dir = Folder();
        account.safeReplace = safeReplace;
        LoginBytes login;
        if (m_ftp) {
            login.user = m_ftp->User();
            login.password = m_ftp->Password();
        } else if (m_sshd) {
            account.ssh = true;
            account.keyFile = m_sshd->ClientKey().privateKey;
            account.hostKey = m_sshd->HostKey().fingerprint;
            login.user = m_sshd->User();
        } else {
            account.ssh = true;
            account.hostKey = m_asyncssh->HostKey().fingerprint;
            login.user = m_asyncssh->User();
            login.password = m_asyncssh->Password();
        }
        if (change)
            change(account);
        state.SetAccount(account, login);
    }

private:
    std::string Folder() const { return "pub"; }

    SiteKind m_kind;
    std::unique_ptr<RealFtpServer> m_ftp;
    std::unique_ptr<OpenSshServer> m_sshd;
    std::unique_ptr<AsyncSshServer> m_asyncssh;
};

} // namespace velmora::test

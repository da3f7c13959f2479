#pragma once

#include "accounts/AccountStore.h"
#include "app/upload/AccountInEffect.h"

#include <string>

namespace velmora::test {

// Puts an account in effect as activation does, without an account file.
inline void PutInEffect(AccountInEffect& inEffect, const std::string& host, const std::string& user,
                        const std::string& password, bool passive, bool secure, const std::string& dir,
                        const std::string& url, const std::string& name = "test")
{
    ServerAccount account;
    account.name = name;
    account.host = host;
    account.passive = passive;
    account.secure = secure;
    account.dir = dir;
    account.url = url;
    LoginBytes login;
    login.user = user;
    login.password = password;
    inEffect.SetAccount(account, login);
}

// The same for an SFTP account that trusts `hostKey` and logs in with a password.
inline void PutSftpInEffect(AccountInEffect& inEffect, const std::string& host, const std::string& user,
                            const std::string& password, const std::string& hostKey, const std::string& dir,
                            const std::string& url, const std::string& name = "test")
{
    ServerAccount account;
    account.name = name;
    account.host = host;
    account.ssh = true;
    account.hostKey = hostKey;
    account.dir = dir;
    account.url = url;
    LoginBytes login;
    login.user = user;
    login.password = password;
    inEffect.SetAccount(account, login);
}

} // namespace velmora::test

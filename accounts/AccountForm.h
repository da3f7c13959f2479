#pragma once

#include "accounts/AccountProtocol.h"
#include "accounts/AdvancedSettings.h"

#include <string>

namespace velmora {

// The values the account form shows, as typed (UTF-8; the name is the store's bytes).
struct AccountFields {
    std::string name;
    std::string host;
    std::string user;
    std::string password;
    std::string dir;
    std::string url;
    bool passive = false;
    Protocol protocol = Protocol::Ftp;
};

// What the account form does without a window, for every system's form: the defaults of a new
// account, and an edit that keeps what the form has no field for. Between Load and Save it holds
// the loaded account's other keys; the advanced dialog changes some of them through advanced().
class AccountForm {
public:
    // The fields of a new account, and nothing kept from an earlier one.
    AccountFields Reset();
    // The account's fields; a missing file or key leaves its field empty. Throws Error when the
    // credentials cannot be decrypted.
    AccountFields Load(const std::string& name);

    AdvancedSettings& advanced() { return m_advanced; }
    const AdvancedSettings& advanced() const { return m_advanced; }

    // The account the fields make, with the kept keys; the trust only while the host is the
    // loaded one.
    ServerAccount ToAccount(const AccountFields& fields) const;
    // Writes it. Throws Error("<path> に書き込めません") when the file cannot be written.
    void Save(const AccountFields& fields) const;

private:
    std::string m_loadedHost;
    AdvancedSettings m_advanced;
    bool m_safeReplace = true;
};

} // namespace velmora

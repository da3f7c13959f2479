/*
 * Converts a stored account to form fields and back. Load returns the editable values and keeps
 * the rest in members; ToAccount joins both again, and Save writes the result. Reset or Load has
 * to run before the form turns to another account, or the previous one's kept keys would go into
 * it.
 */
#include "accounts/AccountForm.h"

namespace velmora {

AccountFields AccountForm::Reset()
{
    m_loadedHost.clear();
    m_advanced = AdvancedSettings();
    m_safeReplace = true;
    AccountFields fields;
    fields.name = "ぼくのサーバー";
    fields.host = "ftp.example.com";
    fields.user = "boku";
    fields.dir = "/public_html/tmp/";
    fields.url = "http://www.example.com/tmp/";
    return fields;
}

AccountFields AccountForm::Load(const std::string& name)
{
    // Reading comes before any member changes, so when it throws, the members still hold the
    // previous state.
    const ServerAccount account = ReadAccount(name);
    AccountFields fields;
    fields.name = name;
    fields.host = account.host;
    fields.user = account.user;
    fields.password = account.password;
    fields.dir = account.dir;
    fields.url = account.url;
    fields.passive = account.passive;
    fields.protocol = ProtocolOf(account);
    m_loadedHost = account.host;
    m_advanced = AdvancedSettings(account);
    m_safeReplace = account.safeReplace;
    return fields;
}

ServerAccount AccountForm::ToAccount(const AccountFields& fields) const
{
    ServerAccount account;
    account.name = fields.name;
    account.host = fields.host;
    account.user = fields.user;
    account.password = fields.password;
    account.passive = fields.passive;
    SetProtocol(account, fields.protocol);
    // ApplyTo compares account.host with the loaded host, so the host must already be set here.
    m_advanced.ApplyTo(account, m_loadedHost);
    account.safeReplace = m_safeReplace;
    account.dir = fields.dir;
    account.url = fields.url;
    return account;
}

void AccountForm::Save(const AccountFields& fields) const { WriteAccount(ToAccount(fields)); }

} // namespace velmora

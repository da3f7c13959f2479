/*
 * Carries the account keys edited outside the main form from a loaded account to the one being
 * written. The constructor copies them in, the dialog edits the public ones, and ApplyTo copies
 * them out. The trust values are private: they can be shown or cleared, but not edited.
 */
#include "accounts/AdvancedSettings.h"

#include "accounts/NamePattern.h"

namespace velmora {

AdvancedSettings::AdvancedSettings(const ServerAccount& account)
    : namePattern(account.namePattern), encodeAddress(account.encodeAddress), keyFile(account.keyFile),
      m_tlsName(account.tlsName), m_tlsPin(account.tlsPin), m_hostKey(account.hostKey)
{
}

std::string AdvancedSettings::PatternProblem() const { return NamePatternProblem(namePattern); }

std::string AdvancedSettings::ExampleName(const std::string& ownName) const
{
    // ExpandNamePattern throws for a refused pattern, so a half-typed one is caught here and gives
    // an empty example.
    if (!PatternProblem().empty())
        return {};
    return ExpandNamePattern(namePattern, ownName, SystemNameSources());
}

std::string AdvancedSettings::TrustText() const
{
    std::string text;
    const auto line = [&text](const char* label, const std::string& value) {
        if (!value.empty())
            text += (text.empty() ? "" : "\n") + std::string(label) + value;
    };
    line("証明書の名前: ", m_tlsName);
    line("証明書の指紋: ", m_tlsPin);
    line("ホスト鍵: ", m_hostKey);
    return text;
}

bool AdvancedSettings::HasTrust() const { return !m_tlsName.empty() || !m_tlsPin.empty() || !m_hostKey.empty(); }

void AdvancedSettings::ForgetTrust()
{
    m_tlsName.clear();
    m_tlsPin.clear();
    m_hostKey.clear();
}

void AdvancedSettings::ApplyTo(ServerAccount& account, const std::string& loadedHost) const
{
    account.namePattern = namePattern;
    account.encodeAddress = encodeAddress;
    account.keyFile = keyFile;
    // The texts must match exactly: changing "host" to "host:21" also leaves the trust fields as
    // the caller set them.
    if (account.host != loadedHost)
        return;
    account.tlsName = m_tlsName;
    account.tlsPin = m_tlsPin;
    account.hostKey = m_hostKey;
}

} // namespace velmora

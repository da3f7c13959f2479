#pragma once

#include <string>

namespace velmora {

class AccountInEffect;

// Activates the named account: reads its file and puts the whole account in effect at once.
// Returns false (nothing changed) when the account's file does not exist. A file whose
// credentials cannot be decrypted, or hold bytes that cannot go on a command line (CR, LF,
// NUL), throws Error and changes nothing.
bool ActivateAccount(AccountInEffect& account, const std::string& name);

} // namespace velmora

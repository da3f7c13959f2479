#include "app/upload/Activation.h"

#include "accounts/AccountStore.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/LoginCheck.h"
#include "platform/FileSystem.h"

namespace velmora {

bool ActivateAccount(AccountInEffect& inEffect, const std::string& name)
{
    if (!IsPlainFile(AccountFilePath(name)))
        return false;
    // Read (and decrypt) everything first, so a damaged file leaves the old account in effect.
    LoginBytes login;
    const ServerAccount account = ReadAccount(name, &login);
    CheckLoginBytes(name, login.user, login.password);
    inEffect.SetAccount(account, login);
    return true;
}

} // namespace velmora

#include "app/core/Activation.h"

#include "accounts/AccountStore.h"
#include "app/core/UploadState.h"

#include <filesystem>

namespace velmora {

bool ActivateAccount(UploadState& state, const std::string& name)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(AccountFilePath(name), ec))
        return false;
    // Read (and decrypt) everything first, so a damaged file leaves the old account in effect.
    const ServerAccount account = ReadAccount(name);
    state.setHost(account.host);
    state.setUser(account.user);
    state.setPassword(account.password);
    state.setPassive(account.passive);
    state.setSecure(account.secure);
    state.setDir(account.dir);
    state.setUrl(account.url);
    state.setName(name);
    return true;
}

} // namespace velmora

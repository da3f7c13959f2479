/*
 * Gives out the cipher keys and IV set at build time; each key becomes a string on first call,
 * shared afterwards.
 */
#include "accounts/AccountConfig.h"

#include "accounts/AccountKeys.h"

namespace velmora {

const std::string& AccountKeyId()
{
    static const std::string key = generated::kAccountKeyId;
    return key;
}

const std::string& AccountKeyPass()
{
    static const std::string key = generated::kAccountKeyPass;
    return key;
}

std::uint64_t AccountIV() { return generated::kAccountIV; }

} // namespace velmora

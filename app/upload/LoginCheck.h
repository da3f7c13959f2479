#pragma once

#include <string>

namespace velmora {

// Throws Error naming the account when its user name or password holds CR, LF or NUL: such a
// byte would end the USER or PASS command early and send the rest to the server as a command of
// its own. Account files written by other programs can hold any decrypted bytes.
void CheckLoginBytes(const std::string& accountName, const std::string& user, const std::string& password);

} // namespace velmora

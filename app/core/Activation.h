#pragma once

#include <string>

namespace velmora {

class UploadState;

// Activates the named account: reads its file and hands host, user name, password and passive
// flag to the connection values, then secure flag, directory, address prefix and name to the
// active account. Returns false (nothing changed) when the account's file does not exist.
// A file whose credentials cannot be decrypted throws Error and changes nothing.
bool ActivateAccount(UploadState& state, const std::string& name);

} // namespace velmora

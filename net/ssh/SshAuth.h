#pragma once

#include "net/Deadline.h"

#include <string>

namespace velmora {

class SshSession;

// Refers to the caller's strings, so no copy of the password is left behind.
struct SshCredentials {
    const std::string& user;
    const std::string& password; // the key file's passphrase when there is a key file
    const std::string& keyFile;  // a private key file; empty for none
};

// Logs in, trying in this order: the keys of a running ssh-agent (SSH_AUTH_SOCK), the key file,
// the password (by "password" or by "keyboard-interactive"), but never the password of an account
// with a key file: that is the key's passphrase. Throws Error naming what was tried
// and why it failed; neither the user name nor the password appears in it.
void AuthenticateSsh(SshSession& session, const SshCredentials& credentials, const Deadline& deadline);

} // namespace velmora

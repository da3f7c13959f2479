#pragma once

#include <iosfwd>
#include <string>

namespace velmora {

// Tries an SFTP account without storing anything: connects, prints "host key: TYPE SHA256:..."
// and "verify: ok" or why the key is not trusted (then the command that would trust it, on
// `err`); only after a trusted key "login: ok" or why the login failed, then "dir: ok" or why the
// folder failed. Returns 0 when everything passed, 1 otherwise.
int CheckSftpAccount(const std::string& name, std::ostream& out, std::ostream& err);

} // namespace velmora

#pragma once

#include <string>

namespace velmora {

struct HostKeyQuestion;

// `text` as one word for a POSIX shell: unchanged when it needs no quoting, else in single quotes.
std::string ShellQuoted(const std::string& text);

// The command that makes the presented key the account's trusted one.
std::string TrustHostKeyCommand(const HostKeyQuestion& question);

// What the command line says after a refused host key: it never trusts a key by itself, it says
// how to check the fingerprint and the command that would trust it.
std::string HostKeyHint(const HostKeyQuestion& question);

} // namespace velmora

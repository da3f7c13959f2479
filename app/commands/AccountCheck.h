#pragma once

#include <iosfwd>
#include <string>

namespace velmora {

// `velmora account check NAME`: connects as an upload would (greeting, AUTH and TLS when
// secure, login, CWD to the account's folder), prints what it learnt, one "key: value" a line,
// and hangs up without sending a file. Returns 0 when every step passed, else 1; a missing
// account throws Error.
int CheckAccount(const std::string& name, std::ostream& out, std::ostream& err);

} // namespace velmora

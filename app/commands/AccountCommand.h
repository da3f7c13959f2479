#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora {

// `velmora account list|show|set|remove ...`: the account store without the GUI, for setting up a
// machine and for scripts.
struct AccountCommandIo {
    std::istream& in;          // the password of --password-stdin
    std::ostream& out;         // results
    std::ostream& err;         // errors and the prompt
    bool inIsTerminal = false; // prompt for the password and hide what is typed
};

// Runs the words after "account"; returns the exit status: 0 done, 1 failed (message on err),
// 2 usage error.
int RunAccountCommand(const std::vector<std::string>& args, AccountCommandIo io);

std::string AccountUsageText();

} // namespace velmora

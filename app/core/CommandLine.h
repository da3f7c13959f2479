#pragma once

#include <string>
#include <vector>

namespace velmora {

// What the command line asks for, before any window exists.
enum class CommandKind { Door, Version, Help, Account, Upload, UsageError };

struct Command {
    CommandKind kind = CommandKind::Door;
    std::vector<std::string> args; // the words after the subcommand
    std::string error;             // for UsageError
};

Command ParseCommandLine(const std::vector<std::string>& argv);

std::string HelpText();

} // namespace velmora

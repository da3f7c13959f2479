#pragma once

#include <string>
#include <vector>

namespace velmora {

// What the command line asks for, before any window exists.
// Open: words that name no command are files for the door (`velmora -- NAME` for a file named
// like a command); Door is the door with no files.
enum class CommandKind { Door, Open, Version, Help, Account, Upload, History, UsageError };

struct Command {
    CommandKind kind = CommandKind::Door;
    std::vector<std::string> args; // the words after the subcommand; for Open, the files
    std::string error;             // for UsageError
};

Command ParseCommandLine(const std::vector<std::string>& argv);

std::string HelpText();

} // namespace velmora

/*
 * Turns the first word of the command line into a Command that names what to run, and builds the
 * help text. Nothing is run or printed here.
 */
#include "app/core/CommandLine.h"

#include "platform/ConfigDir.h"

namespace velmora {

Command ParseCommandLine(const std::vector<std::string>& argv)
{
    Command cmd;
    // With only the program name the default kind, Door, is returned. Past this check argv has at
    // least two words, so begin() + 2 is never beyond the end.
    if (argv.size() <= 1)
        return cmd;
    const std::string& first = argv[1];
    // For "velmora upload a.txt" this holds just a.txt. It is handed over for an unknown command
    // too.
    std::vector<std::string> rest(argv.begin() + 2, argv.end());
    if (first == "--version" || first == "-V")
        cmd.kind = CommandKind::Version;
    else if (first == "--help" || first == "-h")
        cmd.kind = CommandKind::Help;
    else if (first == "account")
        cmd.kind = CommandKind::Account;
    else if (first == "upload")
        cmd.kind = CommandKind::Upload;
    else {
        cmd.kind = CommandKind::UsageError;
        cmd.error = "unknown command: " + first;
    }
    cmd.args = std::move(rest);
    return cmd;
}

std::string HelpText()
{
    return "Usage: velmora [COMMAND]\n"
           "\n"
           "Without a command, shows the door: drop files on it to publish them.\n"
           "\n"
           "Commands:\n"
           "  account list|show|set|remove ...   manage server accounts\n"
           "  upload [--account NAME] FILE...    upload files and print their addresses\n"
           "  --version                          print the version\n"
           "  --help                             print this help\n"
           "\n"
           "Accounts (Server/) and settings.ini are in " + DescribeConfigDir() + "\n";
}

} // namespace velmora

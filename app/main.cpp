/*
 * Program entry: prepares the console, parses the arguments into one command and runs it,
 * returning the exit code. Version and help go to standard output with code 0, a usage error to
 * standard error with code 2.
 */
#include "app/StartDoor.h"
#include "app/Version.h"
#include "app/commands/AccountCommand.h"
#include "app/commands/CommandLine.h"
#include "app/commands/UploadCommand.h"
#include "platform/Arguments.h"
#include "platform/Terminal.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace velmora;
    UseUtf8Console();
    const Command cmd = ParseCommandLine(ProgramArguments(argc, argv));
    switch (cmd.kind) {
    case CommandKind::Version:
        std::cout << "velmora " << kVersion << "\n";
        return 0;
    case CommandKind::Help:
        std::cout << HelpText();
        return 0;
    case CommandKind::UsageError:
        std::cerr << "velmora: " << cmd.error << "\n" << HelpText();
        return 2;
    case CommandKind::Account:
        return RunAccountCommand(cmd.args, {std::cin, std::cout, std::cerr, StdinIsTerminal()});
    case CommandKind::Upload:
        return RunUploadCommand(cmd.args, std::cout, std::cerr, StderrIsTerminal());
    // Both kinds take the same path: only the arguments are passed on, not the kind.
    case CommandKind::Door:
    case CommandKind::Open:
        return OpenInDoor(cmd.args);
    }
    // Reached only when kind holds a value that no case names.
    return 2;
}

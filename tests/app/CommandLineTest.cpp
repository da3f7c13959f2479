/*
 * Checks which command kind ParseCommandLine picks from the words after the program name: no word
 * gives Door, and an unknown option gives UsageError.
 */
#include "app/core/CommandLine.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(CommandLine, WordsSelectTheCommand)
{
    struct Case {
        std::vector<std::string> argv;
        CommandKind kind;
    } cases[] = {
        {{"velmora"}, CommandKind::Door},
        {{"velmora", "--version"}, CommandKind::Version},
        {{"velmora", "--help"}, CommandKind::Help},
        {{"velmora", "account", "list"}, CommandKind::Account},
        {{"velmora", "upload", "a.txt"}, CommandKind::Upload},
        {{"velmora", "--bogus"}, CommandKind::UsageError},
    };
    // The last word labels a failure; argv holds at least the program name, so back() is valid.
    for (const auto& c : cases)
        EXPECT_EQ(ParseCommandLine(c.argv).kind, c.kind) << c.argv.back();
}

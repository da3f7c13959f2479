/*
 * Checks how the words of a command line become a command, operands and options, first through the
 * parsers and then through the built program. ParseCommandLine takes the whole argument vector,
 * program name included, and reports a mistake inside its result. ParseOptions takes only the
 * words and a table of known options, and throws UsageError instead. The last test needs popen and
 * wait statuses, so it is left out on Windows; it ties the same messages to the exit codes 0, 1
 * and 2.
 */
#include "app/commands/CommandLine.h"
#include "app/commands/Options.h"

#include <gtest/gtest.h>

#include <cstdio>
#ifndef _WIN32
#include <sys/wait.h>
#endif

using namespace velmora;

TEST(CommandLine, WordsSelectTheCommand)
{
    // A row with an empty `error` also asserts that no message was set, since the two strings are
    // compared for equality.
    struct Case {
        std::vector<std::string> argv;
        CommandKind kind;
        const char* error;
    } cases[] = {
        {{"velmora"}, CommandKind::Door, ""},
        {{"velmora", "--version"}, CommandKind::Version, ""},
        {{"velmora", "-V"}, CommandKind::Version, ""},
        {{"velmora", "--help"}, CommandKind::Help, ""},
        {{"velmora", "-h"}, CommandKind::Help, ""},
        {{"velmora", "help"}, CommandKind::Help, ""},
        {{"velmora", "account", "list"}, CommandKind::Account, ""},
        {{"velmora", "upload", "a.txt"}, CommandKind::Upload, ""},
        {{"velmora", "history"}, CommandKind::History, ""},
        {{"velmora", "history", "--count", "3"}, CommandKind::History, ""},
        {{"velmora", "--bogus"}, CommandKind::UsageError, "不明なオプションです: --bogus"},
        {{"velmora", "--version=2"}, CommandKind::UsageError, "オプション --version は値を取りません"},
        {{"velmora", "--help", "x"}, CommandKind::UsageError, "--help の後には何も指定できません"},
        // Words that name no command are files for the door; "--" lets a file be named like one.
        {{"velmora", "publish"}, CommandKind::Open, ""},
        {{"velmora", "a.txt", "sub/b c.txt", "-"}, CommandKind::Open, ""},
        {{"velmora", "--", "account", "-V"}, CommandKind::Open, ""},
        {{"velmora", "--", "history"}, CommandKind::Open, ""},
        {{"velmora", "--"}, CommandKind::Door, ""},
        {{"velmora", "a.txt", "--help"}, CommandKind::UsageError, "--help はファイルと一緒には指定できません"},
        {{"velmora", "a.txt", "-x"}, CommandKind::UsageError, "不明なオプションです: -x"},
    };
    for (const auto& c : cases) {
        const Command cmd = ParseCommandLine(c.argv);
        EXPECT_EQ(cmd.kind, c.kind) << c.argv.back();
        EXPECT_EQ(cmd.error, c.error) << c.argv.back();
    }
    // The kind alone would not show what became of the words: their order and the lone "-" are
    // kept, while a leading "--" is dropped from the second result.
    EXPECT_EQ(ParseCommandLine({"velmora", "a.txt", "sub/b c.txt", "-"}).args,
              (std::vector<std::string>{"a.txt", "sub/b c.txt", "-"}));
    EXPECT_EQ(ParseCommandLine({"velmora", "--", "account", "-V"}).args, (std::vector<std::string>{"account", "-V"}));
}

TEST(CommandLine, OptionsFollowOneConvention)
{
    // Each entry is the long name, whether it takes a value, and optionally a one-letter form;
    // "name" has none.
    const std::vector<OptionSpec> specs = {{"name", true}, {"flag", false, 'f'}, {"help", false, 'h'}};
    // "--name" takes "one" from the next word, then "--name=two=2" is split at its first "=" and
    // replaces it with "two=2". A lone "-" is an operand. After "--" nothing is an option any
    // more, so "--flag" and "-h" end up among the operands and "help" stays unset.
    const ParsedOptions p =
        ParseOptions({"a", "--name", "one", "-f", "b", "--name=two=2", "-", "--", "--flag", "-h"}, specs);
    EXPECT_EQ(p.operands, (std::vector<std::string>{"a", "b", "-", "--flag", "-h"}));
    EXPECT_EQ(p.Value("name"), "two=2") << "the last occurrence counts";
    EXPECT_TRUE(p.Has("flag"));
    EXPECT_FALSE(p.Has("help"));
    EXPECT_EQ(ParseOptions({"--name="}, specs).Value("name"), "") << "an empty value is a value";
    // An option that needs a value takes the next word whatever it looks like.
    EXPECT_EQ(ParseOptions({"--name", "--flag"}, specs).Value("name"), "--flag");

    // Words that must be refused, with the exact message. "-fh" is among them although both
    // letters are known: short options cannot be joined.
    struct Bad {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"--name"}, "オプション --name には値が必要です"},
        {{"--flag=1"}, "オプション --flag は値を取りません"},
        {{"--other"}, "不明なオプションです: --other"},
        {{"--other=secret"}, "不明なオプションです: --other"}, // the value is never repeated
        {{"-x"}, "不明なオプションです: -x"},
        {{"-fh"}, "不明なオプションです: -fh"},
    };
    // Only UsageError is caught, so an exception of another type fails the test as well.
    for (const Bad& b : bad) {
        try {
            ParseOptions(b.args, specs);
            ADD_FAILURE() << b.args.front() << " was accepted";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
}

#ifndef _WIN32
// The program itself: its help lists every command, each command has its own, and the exit
// codes say success, failure or usage.
TEST(CommandLine, TheProgramsHelpAndExitCodes)
{
    // Runs the program through the shell and returns its exit code, or -1 if it did not exit by
    // itself. Standard error is merged into `out`, so the checks below see both streams as one
    // text. `args` is read by the shell, so special characters would need quoting.
    const auto run = [](const std::string& args, std::string& out) {
        out.clear();
        FILE* pipe = ::popen((std::string(VELMORA_EXECUTABLE) + " " + args + " 2>&1").c_str(), "r");
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    EXPECT_EQ(run("--help", out), 0);
    for (const char* command : {"account list", "account show", "account set", "account remove", "upload", "--version",
                                "[--] [FILE]...", "velmora COMMAND --help"})
        EXPECT_NE(out.find(command), std::string::npos) << command << " missing in\n" << out;
    // "account check" checks every kind of account, and its line says so.
    const std::size_t check = out.find("  account check");
    ASSERT_NE(check, std::string::npos) << out;
    // Cut down to the one line, as a protocol named elsewhere in the help must not satisfy the
    // check.
    const std::string checkLine = out.substr(check, out.find('\n', check) - check);
    for (const char* protocol : {"FTP・", "FTPS", "SFTP"})
        EXPECT_NE(checkLine.find(protocol), std::string::npos) << protocol << " missing in " << checkLine;
    EXPECT_EQ(run("account --help", out), 0);
    EXPECT_EQ(out.rfind("使い方: velmora account", 0), 0u) << out;
    EXPECT_EQ(run("upload --help", out), 0);
    EXPECT_EQ(out.rfind("使い方: velmora upload", 0), 0u) << out;
    EXPECT_EQ(run("--bogus", out), 2);
    EXPECT_EQ(out.rfind("velmora: 不明なオプションです: --bogus\n使い方: velmora", 0), 0u) << out;
    // A word that is no command is a file; one that does not exist is named and nothing is started.
    EXPECT_EQ(run("frobnicate", out), 1);
    // Equality rather than a prefix: unlike the unknown option above, a missing file does not
    // bring up the usage text.
    EXPECT_EQ(out, "velmora: frobnicate が見つかりません\n") << out;
}
#endif

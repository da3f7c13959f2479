/*
 * Runs the account subcommands and checks the exit status, the printed text and what the store
 * holds afterwards. The fixture points VELMORA_HOME at a temporary folder and calls
 * RunAccountCommand in process with string streams, so a test can change accounts through the
 * command and read them back with ReadAccount. The last test starts the built program through a
 * shell instead and reads its streams from files. Status 0 means done, 1 that the request failed,
 * and 2 that the command line was wrong.
 */
#include "app/core/AccountCommand.h"

#include "accounts/AccountStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>

using namespace velmora;
using velmora::test::ReadFile;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

// Members are built in the order they are declared. m_env takes its path from m_home, so m_home
// has to stay above it.
class AccountCommand : public ::testing::Test {
protected:
    TempDir m_home;
    ScopedEnv m_env{"VELMORA_HOME", m_home.path()};

    static Result Run(const std::vector<std::string>& args, const std::string& stdinText = "")
    {
        std::istringstream in(stdinText);
        std::ostringstream out, err;
        const int status = RunAccountCommand(args, {in, out, err, false});
        return {status, out.str(), err.str()};
    }
};

} // namespace

TEST_F(AccountCommand, SetListShowRemove)
{
    EXPECT_EQ(Run({"list"}).out, "");
    ASSERT_EQ(Run({"set", "仕事", "--host", "ftp.example.jp:2121", "--user", "山田", "--password-stdin", "--dir=/www",
                   "--url", "http://example.jp/", "--passive"},
                  "open sesame\n")
                  .status,
              0);
    ASSERT_EQ(Run({"set", "b", "--secure"}).status, 0);
    // After "--" a word with a leading dash is a name. Without it such a word is refused as an
    // option, as "-x" is in ErrorsAndUsage.
    ASSERT_EQ(Run({"set", "--", "-dash"}).status, 0);
    // The list is sorted, not in the order of creation.
    EXPECT_EQ(Run({"list"}).out, "-dash\nb\n仕事\n");

    const ServerAccount a = ReadAccount("仕事");
    EXPECT_EQ(a.password, "open sesame") << "one line break from stdin is no part of the password";
    EXPECT_EQ(Run({"show", "仕事"}).out, "name: 仕事\nhost: ftp.example.jp:2121\nuser: 山田\npassword: ********\n"
                                         "passive: yes\nsecure: no\ndir: /www\nurl: http://example.jp/\n");
    EXPECT_NE(Run({"show", "--show-password", "仕事"}).out.find("password: open sesame\n"), std::string::npos);
    EXPECT_NE(Run({"show", "b"}).out.find("password: \n"), std::string::npos) << "no password set";

    // Only the given fields change.
    ASSERT_EQ(Run({"set", "仕事", "--no-passive", "--host", "other"}).status, 0);
    const ServerAccount changed = ReadAccount("仕事");
    EXPECT_EQ(changed.host, "other");
    EXPECT_FALSE(changed.passive);
    EXPECT_EQ(changed.user, "山田");
    EXPECT_EQ(changed.password, "open sesame");
    EXPECT_EQ(changed.url, "http://example.jp/");

    // Removes "b": the name is matched without regard to case.
    EXPECT_EQ(Run({"remove", "B"}).status, 0);
    EXPECT_EQ(Run({"list"}).out, "-dash\n仕事\n");
}

TEST_F(AccountCommand, ErrorsAndUsage)
{
    // The account has to exist, so that the cases on "a" fail for their own reason and the last
    // line can check that none of them set its host.
    ASSERT_EQ(Run({"set", "a"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err; // part of the message
    } cases[] = {
        {{}, 2, "subcommand"},
        {{"rename", "a"}, 2, "unknown account subcommand"},
        {{"show"}, 2, "account name is needed"},
        {{"show", "a", "b"}, 2, "only one account name"},
        {{"show", "a", "--bogus"}, 2, "unknown option"},
        {{"list", "x"}, 2, "no name"},
        {{"set", "a", "--host"}, 2, "needs a value"},
        {{"set", "a", "--password", "pw"}, 2, "--password-stdin"},
        {{"set", "a", "--password=pw"}, 2, "--password-stdin"},
        {{"set", "a", "--passive=1"}, 2, "takes no value"},
        {{"set", "-x"}, 2, "unknown option"},
        {{"show", "missing"}, 1, "no account named \"missing\""},
        {{"remove", "missing"}, 1, "no account named \"missing\""},
        {{"show", "../a"}, 1, "no account named"},
        {{"set", "../evil", "--host", "h"}, 1, "Server/../evil.ini に書き込めません"},
        {{"set", "a", "--host", "\xF0\x9F\x98\x80"}, 1, "「host」"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        // The label takes at most two words. The first case has no args, and front() may not be
        // called on an empty vector.
        const std::string what = c.args.empty() ? "(none)" : c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(r.out, "") << what;
    }
    // Seen from the Server folder, "../evil" leads to the program folder, so this is where the
    // file would have appeared.
    EXPECT_FALSE(std::filesystem::exists(m_home / "evil.ini"));
    EXPECT_EQ(ReadAccount("a").host, "");
}

// The suite has a name of its own because GoogleTest does not let TEST and TEST_F share one.
TEST(AccountCommandBinary, RunsOnAFreshHome)
{
    TempDir home;
    const std::string velmora = VELMORA_EXECUTABLE;
    const auto run = [&](const std::string& args, const std::string& input = "") {
        // Input comes from a file, empty by default, so the program does not wait at a terminal. A
        // run overwrites in, out and err, so they have to be read before the next one.
        velmora::test::WriteFile(home / "in", input);
        const std::string command = "cd " + home.path() + " && VELMORA_HOME=" + home.path() + " " + velmora + " " +
                                    args + " <in >out 2>err";
        const int status = std::system(command.c_str());
        // system() gives a wait status, not an exit code. A run ended by a signal gives -1, which
        // matches none of the expected values.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("account set office --host h --user u --password-stdin", "pw1\n"), 0) << ReadFile(home / "err");
    EXPECT_EQ(run("account list"), 0);
    EXPECT_EQ(ReadFile(home / "out"), "office\n");
    EXPECT_EQ(run("account show office"), 0);
    EXPECT_NE(ReadFile(home / "out").find("password: ********\n"), std::string::npos);
    EXPECT_EQ(run("account set office --password secret"), 2);
    EXPECT_EQ(run("account remove nobody"), 1);
    EXPECT_EQ(ReadFile(home / "err"), "velmora: no account named \"nobody\"\n");
    EXPECT_EQ(run("account remove office"), 0);
    EXPECT_EQ(run("account list"), 0);
    EXPECT_EQ(ReadFile(home / "out"), "");
}

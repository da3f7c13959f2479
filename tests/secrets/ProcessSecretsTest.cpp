// The password of an account never shows outside the program while it uploads: not in its
// command line, not in its environment, not in its trace of the FTP conversation, not in its
// error messages. The real executable runs against a scripted server that holds it mid-drop.
#include "accounts/AccountStore.h"
#include "support/FakeFtpServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;

const std::string kPassword = "Process-Secret-Pa55";

template <typename Condition> bool WaitFor(Condition condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i)
        std::this_thread::sleep_for(20ms);
    return condition();
}

TEST(ProcessSecrets, ThePasswordStaysInsideTheProgram)
{
    test::FakeFtpServer server;
    std::atomic<bool> release{false};
    server.On("CWD", [&](test::FakeSession& s, const std::string&) {
        while (!release && !s.Stopping())
            std::this_thread::sleep_for(20ms);
        s.Reply("550 No such directory.");
    });
    server.Start();

    test::TempDir home;
    test::TempDir files;
    const test::ScopedEnv homeEnv("VELMORA_HOME", home.path());
    const test::ScopedEnv traceEnv("VELMORA_FTP_TRACE", "1");
    ListAccountNames(); // makes the account folder
    ServerAccount account;
    account.name = "site";
    account.host = server.Host();
    account.user = "bob";
    account.password = kPassword;
    account.passive = true;
    account.dir = "www";
    account.url = "http://example.jp/";
    WriteAccount(account);
    const std::string file = files / "a.txt";
    test::WriteFile(file, "a");

    const std::string out = files / "stdout.log";
    const std::string err = files / "stderr.log";
    test::ChildProcess program({VELMORA_EXECUTABLE, "upload", "--account", "site", file}, out, err);
    ASSERT_TRUE(WaitFor([&] {
        for (const std::string& c : server.Commands())
            if (c == "CWD www")
                return true;
        return false;
    })) << "the upload never reached CWD: "
        << test::ReadFile(err);

    // Logged in with the password, and now held: the password is in the program's memory.
    bool sentPassword = false;
    for (const std::string& c : server.Commands())
        sentPassword |= c == "PASS " + kPassword;
    EXPECT_TRUE(sentPassword);
    const std::string proc = "/proc/" + std::to_string(program.Pid());
    const std::string commandLine = test::ReadFile(proc + "/cmdline");
    const std::string environment = test::ReadFile(proc + "/environ");
    EXPECT_NE(commandLine.find("upload"), std::string::npos) << "not the program's command line";
    EXPECT_EQ(commandLine.find(kPassword), std::string::npos) << "the password is in the command line";
    EXPECT_NE(environment.find("VELMORA_HOME"), std::string::npos) << "not the program's environment";
    EXPECT_EQ(environment.find(kPassword), std::string::npos) << "the password is in the environment";

    release = true;
    ASSERT_TRUE(WaitFor([&] { return !program.Running(); })) << "the program did not end";
    const std::string printed = test::ReadFile(out) + test::ReadFile(err);
    EXPECT_NE(printed.find("PASS ****"), std::string::npos) << "no trace of the login";
    EXPECT_NE(printed.find("550 No such directory."), std::string::npos) << "no error message";
    EXPECT_EQ(printed.find(kPassword), std::string::npos) << "the password is in the program's output";
}

} // namespace
} // namespace velmora

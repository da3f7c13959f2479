// A kill -9 at a random moment of repeated account writes: afterwards the file parses, the
// credentials decrypt, and every value is either the old or the new one, never a torn mix of
// bytes. (The INI layer's own kill test checks whole lines; this one the account on top of it.)
#include "accounts/AccountStore.h"
#include "platform/IniText.h"
#include "support/TempDir.h"
#include "tests/accounts/CrashAccounts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace velmora;
using velmora::test::CrashAccount;
using velmora::test::ReadFile;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;

namespace {

template <typename T>
::testing::AssertionResult OneOf(const char* what, const T& value, const T& a, const T& b)
{
    if (value == a || value == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " is neither the old nor the new value";
}

::testing::AssertionResult OldOrNew(const ServerAccount& read)
{
    const ServerAccount a = CrashAccount(0);
    const ServerAccount b = CrashAccount(1);
    for (auto r : {OneOf("host", read.host, a.host, b.host), OneOf("user", read.user, a.user, b.user),
                   OneOf("password", read.password, a.password, b.password),
                   OneOf("passive", read.passive, a.passive, b.passive),
                   OneOf("SFTP", read.secure, a.secure, b.secure), OneOf("dir", read.dir, a.dir, b.dir),
                   OneOf("url", read.url, a.url, b.url)})
        if (!r)
            return r;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(AccountWriteCrash, AKillAtAnyMomentLeavesOldOrNewValues)
{
    TempDir home;
    ScopedEnv env("VELMORA_HOME", home.path());
    ListAccountNames(); // makes the account folder
    WriteAccount(CrashAccount(0));
    const std::string path = AccountFilePath("crash");
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayUs(0, 30000);
    int changed = 0;
    for (int round = 0; round < 30; ++round) {
        const std::string before = ReadFile(path);
        const std::string writer = VELMORA_ACCOUNT_WRITER;
        char* argv[] = {const_cast<char*>(writer.c_str()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, writer.c_str(), nullptr, nullptr, argv, environ), 0);
        // Once the writer is under way, kill it at a random moment.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ReadFile(path) == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        const std::string file = ReadFile(path);
        changed += file != before;
        for (const char* key : {"host", "id", "pass", "passive", "SFTP", "dir", "url"})
            ASSERT_TRUE(ini::FindValue(file, "Account", key).has_value()) << "round " << round << ": no " << key;
        ServerAccount read;
        ASSERT_NO_THROW(read = ReadAccount("crash")) << "round " << round;
        ASSERT_TRUE(OldOrNew(read)) << "round " << round;
        // Whatever the kill left behind, the listing shows the one account.
        ASSERT_EQ(ListAccountNames(), std::vector<std::string>{"crash"}) << "round " << round;
    }
    EXPECT_GT(changed, 0) << "the writer never got a write done";
}

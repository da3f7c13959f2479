// A kill -9 at a random moment of repeated account writes: afterwards the file parses, the
// credentials decrypt, and the account is the old one or the new one, whole: never some keys of
// one and some of the other. (The INI layer's own kill test checks whole lines; this one the
// account on top of it.)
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
#include <utility>

extern char** environ;

using namespace velmora;
using velmora::test::CrashAccount;
using velmora::test::ReadFile;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;

namespace {

bool Same(const ServerAccount& a, const ServerAccount& b)
{
    return a.host == b.host && a.user == b.user && a.password == b.password && a.passive == b.passive &&
           a.secure == b.secure && a.dir == b.dir && a.url == b.url;
}

::testing::AssertionResult OldOrNew(const ServerAccount& read)
{
    for (int version : {0, 1})
        if (Same(read, CrashAccount(version)))
            return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the account mixes the two versions:";
    const ServerAccount a = CrashAccount(0);
    for (auto [key, isOld] :
         {std::pair{"host", read.host == a.host}, std::pair{"id", read.user == a.user},
          std::pair{"pass", read.password == a.password}, std::pair{"passive", read.passive == a.passive},
          std::pair{"SFTP", read.secure == a.secure}, std::pair{"dir", read.dir == a.dir},
          std::pair{"url", read.url == a.url}})
        failure << " " << key << (isOld ? "=old" : "=not old");
    return failure;
}

} // namespace

TEST(AccountWriteCrash, AKillAtAnyMomentLeavesTheOldOrTheNewAccountWhole)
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

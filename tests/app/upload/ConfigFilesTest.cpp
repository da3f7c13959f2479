/*
 * Checks that a snapshot of the account and settings files differs after a change to them and
 * stays equal without one. Each row starts in a fresh home folder with one account and settings
 * that name it, takes a snapshot, runs its change and compares a second snapshot with the first.
 * The changes are plain functions that look up their paths only when run, by which time the
 * fixture has pointed VELMORA_HOME at that folder.
 */
#include "app/upload/ConfigFiles.h"

#include "accounts/AccountStore.h"
#include "app/upload/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

using namespace velmora;
using velmora::test::FsPath;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;

namespace {

// Writes an account whose values are the same every time except for the name, so adding "b"
// differs from "a" in name alone.
void Account(const std::string& name)
{
    ServerAccount account;
    account.name = name;
    account.host = "127.0.0.1:2121";
    account.user = "user";
    account.password = "follow-files-pw-2290";
    account.url = "http://example.test/";
    WriteAccount(account);
}

void Settle(const std::string& server)
{
    Settings settings;
    settings.currentServer = server;
    WriteSettings(settings);
}

struct ChangeRow {
    const char* label;
    std::function<void()> change;
    bool seen;
};

void PrintTo(const ChangeRow& row, std::ostream* out) { *out << row.label; }

class ConfigFilesChange : public ::testing::TestWithParam<ChangeRow> {
protected:
    // Must be declared before `m_env`, which takes its path; the variable is also restored before
    // the folder goes away.
    TempDir m_home;
    ScopedEnv m_env{"VELMORA_HOME", m_home.path()};
};

} // namespace

// What a door that polls learns: every change made elsewhere, and nothing when nothing changed.
TEST_P(ConfigFilesChange, ShowsInTheStateOfTheFiles)
{
    std::filesystem::create_directories(FsPath(m_home / "Server"));
    Account("a");
    Settle("a");
    // Must not be empty, or the comparison below could start from a state that saw no files.
    const ConfigFilesState before = ConfigFilesNow();
    ASSERT_FALSE(before.empty());
    GetParam().change();
    EXPECT_EQ(ConfigFilesNow() != before, GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ConfigFilesChange,
    ::testing::Values(ChangeRow{"nothing", [] {}, false}, ChangeRow{"accountAdded", [] { Account("b"); }, true},
                      ChangeRow{"accountRemoved", [] { DeleteAccount("a"); }, true},
                      ChangeRow{"accountChangedInPlace",
                                [] { std::ofstream(FsPath(AccountFilePath("a")), std::ios::app) << "Extra=1\r\n"; },
                                true},
                      ChangeRow{"settingsWritten", [] { Settle("another server"); }, true},
                      ChangeRow{"settingsRemoved", [] { std::filesystem::remove(FsPath(SettingsFilePath())); }, true}),
    [](const ::testing::TestParamInfo<ChangeRow>& info) { return std::string(info.param.label); });

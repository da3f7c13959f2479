// A full disk when an account or the settings are written: the old file stays whole, the error
// names the file, nothing half-written is left behind, and the same write works once there is
// room again. The disk is a small tmpfs in a mount namespace of a child process.
#include "accounts/AccountStore.h"
#include "app/upload/Settings.h"
#include "platform/Error.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

using namespace velmora;
using velmora::test::ReadFile;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;

namespace {

// Host and password are the parts that vary; the host also goes into the address, so old and new
// differ in three fields.
ServerAccount Account(const std::string& host, const std::string& password)
{
    ServerAccount a;
    a.name = "main";
    a.host = host;
    a.user = "taro";
    a.password = password;
    a.passive = true;
    a.dir = "public_html";
    a.url = "http://" + host + "/";
    return a;
}

// What a full disk may not do to one kind of file.
struct Target {
    const char* name;
    // Expects `home` to end in a slash, as the file name is appended as it is.
    std::function<std::string(const std::string& home)> path;
    std::function<void()> writeOld;
    std::function<void()> writeNew;
    std::function<bool()> holdsOld; // read back through the program's own reader
    std::function<bool()> holdsNew;
};

// Old and new values differ in every field that is read back, so a half-applied write satisfies
// neither `holdsOld` nor `holdsNew`.
const Target kTargets[] = {
    {"account", [](const std::string& home) { return home + "Server/main.ini"; },
     [] { WriteAccount(Account("old.example.jp", "old-pass")); },
     [] { WriteAccount(Account("new.example.jp", "new-pass")); },
     [] {
         const ServerAccount a = ReadAccount("main");
         return a.host == "old.example.jp" && a.password == "old-pass";
     },
     [] {
         const ServerAccount a = ReadAccount("main");
         return a.host == "new.example.jp" && a.password == "new-pass";
     }},
    {"settings", [](const std::string& home) { return home + "settings.ini"; },
     [] {
         WriteSettings({10, 20, true, "old"});
     },
     [] {
         WriteSettings({30, 40, false, "new"});
     },
     [] {
         const Settings s = ReadSettings(800, 600);
         return s.windowLeft == 10 && s.windowTop == 20 && s.copyUrlAfterUpload && s.currentServer == "old";
     },
     [] {
         const Settings s = ReadSettings(800, 600);
         return s.windowLeft == 30 && s.windowTop == 40 && !s.copyUrlAfterUpload && s.currentServer == "new";
     }},
};

struct Fill {
    const char* name;
    void (*fill)(const std::string& folder);
};

// A tmpfs can run out in two ways, of space for data or of inodes for new files; each has to be
// survived on its own.
const Fill kFills[] = {{"no room for data", test::FillData}, {"no file entry left", test::FillEntries}};

// A set, because directory iteration has no fixed order and the listings before and after are
// compared as a whole.
std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }
void PrintTo(const Fill& f, std::ostream* os) { *os << f.name; }

// Runs in the child that owns the small disk mounted at `disk`.
std::string FullDiskKeepsTheOldFile(const Target& target, const Fill& fill, const std::string& disk)
{
    const std::string home = disk + "home/";
    // Points the program at the small disk, so its own writers meet the shortage.
    ScopedEnv env("VELMORA_HOME", home);
    std::filesystem::create_directories(home + "Server");
    const std::string path = target.path(home);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // Has to come before the disk is filled, so that there is a whole old file to lose.
    target.writeOld();
    const std::string before = ReadFile(path);
    const auto entriesBefore = Entries(folder);

    // The filling lies outside `home`, so it does not appear in the compared listing and can be
    // removed in one go.
    std::filesystem::create_directories(disk + "fill");
    fill.fill(disk + "fill");
    // Stays as it is when the write does not throw, which then fails the comparison with the
    // expected message.
    std::string message = "(no error)";
    try {
        target.writeNew();
    } catch (const Error& e) {
        message = e.what();
    }
    // Problems are gathered as text and returned, because expectations failing in the child
    // process would not be counted by the parent's test run. An empty string means all held.
    std::string failures;
    if (message != path + " に書き込めません")
        failures += "message: " + message + "; ";
    // The raw bytes are compared as well as the values read back below, so even a change the
    // reader would not notice counts.
    if (ReadFile(path) != before)
        failures += "the old file changed; ";
    if (!target.holdsOld())
        failures += "the old values do not read back; ";
    if (Entries(folder) != entriesBefore)
        failures += "a file was left behind; ";

    // Frees the space and the entries again; the same write must now succeed, showing that the
    // failed attempt left nothing in its way.
    std::filesystem::remove_all(disk + "fill");
    target.writeNew();
    if (!target.holdsNew())
        failures += "with room again the write did not take; ";
    return failures;
}

class FullDisk : public ::testing::TestWithParam<std::tuple<Target, Fill>> {};

TEST_P(FullDisk, OldFileStaysWholeAndTheErrorNamesIt)
{
    const auto& [target, fill] = GetParam();
    TempDir dir;
    // The tmpfs options cap the disk at 256 KiB and 64 inodes, small enough to be filled quickly.
    const std::string result = test::InSmallDisk(dir.path(), "size=256k,nr_inodes=64",
                                                 [&] { return FullDiskKeepsTheOldFile(target, fill, dir.path()); });
    // A result with this prefix means the small disk could not be set up, so the test is skipped
    // and not failed.
    if (result.rfind("unavailable: ", 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}

// Two targets times two ways to fill give four tests.
INSTANTIATE_TEST_SUITE_P(AccountAndSettings, FullDisk,
                         ::testing::Combine(::testing::ValuesIn(kTargets), ::testing::ValuesIn(kFills)),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "account" with "no room for data" becomes account_no_room_for_data.
                             // The cast is needed because `isalnum` is undefined for negative char
                             // values.
                             std::string name =
                                 std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace

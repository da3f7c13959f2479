// Where the Windows build keeps its files: %VELMORA_HOME%, else beside the program when a portable
// copy keeps its files there, else %APPDATA%\Velmora.
#include "platform/ConfigDir.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

using namespace velmora;

namespace velmora::test {

// Each row lays out a small tree under a temporary root, fills ConfigDirPlaces by hand, and checks
// the kind and the folder ChooseConfigDir returns, so the rules are tested without the process's
// real environment. The last test covers the step before that, reading the places with
// FromEnvironment while the variables are set through ScopedEnv.
enum class Beside { Nothing, ServerFolder, LowerServerFolder, SettingsFile, UpperSettingsFile, ServerAsFile };
enum class Home { Unset, Set };

struct FolderCase {
    const char* what;
    Home home;
    Beside beside;
    ConfigDirKind kind;
    const char* folder; // under the test's folder
};

// Failures name the row.
void PrintTo(const FolderCase& row, std::ostream* out) { *out << row.what; }

const FolderCase kCases[] = {
    {"VELMORA_HOME wins over a portable copy", Home::Set, Beside::ServerFolder, ConfigDirKind::VelmoraHome, "home/"},
    {"VELMORA_HOME wins over APPDATA", Home::Set, Beside::Nothing, ConfigDirKind::VelmoraHome, "home/"},
    {"Server beside the program", Home::Unset, Beside::ServerFolder, ConfigDirKind::Portable, "bin/"},
    {"server in other letter case", Home::Unset, Beside::LowerServerFolder, ConfigDirKind::Portable, "bin/"},
    {"settings.ini beside the program", Home::Unset, Beside::SettingsFile, ConfigDirKind::Portable, "bin/"},
    {"SETTINGS.INI in other letter case", Home::Unset, Beside::UpperSettingsFile, ConfigDirKind::Portable, "bin/"},
    {"a file called Server is no account folder", Home::Unset, Beside::ServerAsFile, ConfigDirKind::UserConfig,
     "AppData/Roaming/Velmora/"},
    {"nothing beside the program", Home::Unset, Beside::Nothing, ConfigDirKind::UserConfig, "AppData/Roaming/Velmora/"},
};

class ConfigFolder : public ::testing::TestWithParam<FolderCase> {};

// Paths compared as Windows compares them: either separator, the same folder.
std::string Comparable(const std::string& utf8)
{
    // The comparison works on text and never looks at the disk: backslashes become slashes and "."
    // or ".." parts are resolved. Letter case and a trailing slash still count, so "bin" and
    // "bin/" differ.
    const std::u8string text = FsPath(utf8).lexically_normal().generic_u8string();
    return std::string(text.begin(), text.end());
}

} // namespace velmora::test

using namespace velmora::test;

TEST_P(ConfigFolder, ChosenByVelmoraHomeThenAPortableCopyThenAppData)
{
    const FolderCase& c = GetParam();
    TempDir root;
    std::filesystem::create_directories(FsPath(root / "bin"));
    switch (c.beside) {
    case Beside::Nothing:
        break;
    case Beside::ServerFolder:
        std::filesystem::create_directory(FsPath(root / "bin/Server"));
        break;
    case Beside::LowerServerFolder:
        std::filesystem::create_directory(FsPath(root / "bin/server"));
        break;
    case Beside::SettingsFile:
        WriteFile(root / "bin/settings.ini", "[General]\r\n");
        break;
    case Beside::UpperSettingsFile:
        // The file is empty, so its presence has to be enough to mark a portable copy.
        WriteFile(root / "bin/SETTINGS.INI", "");
        break;
    case Beside::ServerAsFile:
        WriteFile(root / "bin/Server", "");
        break;
    }
    ConfigDirPlaces places;
    // Neither home nor AppData is created, so the rows that expect them also show that the choice
    // does not depend on the folder being there.
    places.velmoraHome = c.home == Home::Set ? root / "home" : "";
    places.executableDir = root / "bin/";
    places.appData = root / "AppData/Roaming";

    const ConfigDirChoice choice = ChooseConfigDir(places);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(Comparable(choice.path), Comparable(root / c.folder));
    // Checked on the raw path, because Comparable would turn a final backslash into a slash and
    // hide the difference.
    EXPECT_EQ(choice.path.back(), '/') << choice.path;
    // Choosing creates nothing.
    EXPECT_FALSE(std::filesystem::exists(FsPath(root / "AppData")));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFolder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "c" + std::to_string(info.index); });

// The process's own folder comes from its environment: %APPDATA% with a Japanese user name too.
TEST(ConfigFolder, TheProcessUsesAppDataWhenNothingElseIsGiven)
{
    TempDir root;
    const velmora::test::ScopedEnv noHome("VELMORA_HOME", "");
    // The Japanese folder name comes through on every system code page only if the variable is
    // read as wide text. The folder itself need not exist.
    const velmora::test::ScopedEnv appData("APPDATA", root / "ユーザー/AppData/Roaming");
    // executableDir is left unchecked, since it depends on where the test program lies.
    const ConfigDirPlaces places = ConfigDirPlaces::FromEnvironment();
    EXPECT_EQ(places.velmoraHome, "");
    EXPECT_EQ(Comparable(places.appData), Comparable(root / "ユーザー/AppData/Roaming"));
}

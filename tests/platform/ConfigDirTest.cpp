/*
 * Checks which folder holds the configuration, how that folder is created, and where the door
 * pictures are looked up. Where a test fills a ConfigDirPlaces by hand, ChooseConfigDir and
 * FindDoorPicture get their places as arguments and need no environment variables. Choosing and
 * looking up must leave the disk untouched; only ConfigDir() creates the folder. Some tests change
 * state of the whole process, such as HOME, the umask or the current folder, and put it back
 * before they check results, so they must not run beside other threads that depend on it.
 */
#include "platform/ConfigDir.h"
#include "platform/ProgramDir.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;
using velmora::test::WriteFile;

namespace {

// The mask drops the file type and keeps the permission bits along with setuid, setgid and sticky.
// If stat fails, the failure is recorded and the zeroed struct makes the result 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

} // namespace

TEST(ConfigDir, ChosenByVelmoraHomeThenAPortableFolderThenTheUserConfigFolder)
{
    // What lies beside the executable in a case.
    enum Exe {
        Empty,
        ServerFolder,
        LowerServerFolder,
        SettingsFile,
        UpperSettingsFile,
        ServerAsFile,
        SettingsAsFolder
    };
    // Used as an index into expected[] and kinds[] below, so the three must keep the same order.
    enum Expect { Home, Portable, Xdg, DotConfig };
    struct Case {
        const char* what;
        bool velmoraHome;
        Exe exe;
        const char* xdg; // "" unset, "abs" an absolute folder, else taken as given
        Expect expect;
    } cases[] = {
        {"VELMORA_HOME wins over everything", true, ServerFolder, "abs", Home},
        {"VELMORA_HOME wins over the user folder", true, Empty, "", Home},
        {"Server beside the executable", false, ServerFolder, "abs", Portable},
        {"server in other letter case", false, LowerServerFolder, "abs", Portable},
        {"settings.ini beside the executable", false, SettingsFile, "", Portable},
        {"SETTINGS.INI in other letter case", false, UpperSettingsFile, "abs", Portable},
        {"a file called Server is no account folder", false, ServerAsFile, "abs", Xdg},
        {"a folder called settings.ini is no settings file", false, SettingsAsFolder, "", DotConfig},
        {"nothing beside the executable: XDG_CONFIG_HOME", false, Empty, "abs", Xdg},
        {"XDG_CONFIG_HOME unset: ~/.config", false, Empty, "", DotConfig},
        {"a relative XDG_CONFIG_HOME is ignored", false, Empty, "relative/config", DotConfig},
    };
    for (const Case& c : cases) {
        // A new root for each case, so that nothing an earlier case put beside the executable can
        // decide a later one.
        TempDir root;
        std::filesystem::create_directories(root / "bin");
        switch (c.exe) {
        case Empty:
            break;
        case ServerFolder:
            std::filesystem::create_directory(root / "bin/Server");
            break;
        case LowerServerFolder:
            std::filesystem::create_directory(root / "bin/server");
            break;
        case SettingsFile:
            WriteFile(root / "bin/settings.ini", "[General]\r\n");
            break;
        case UpperSettingsFile:
            // Empty on purpose: the presence of the file makes the folder portable, not its
            // content.
            WriteFile(root / "bin/SETTINGS.INI", "");
            break;
        case ServerAsFile:
            WriteFile(root / "bin/Server", "");
            break;
        case SettingsAsFolder:
            std::filesystem::create_directory(root / "bin/settings.ini");
            break;
        }
        ConfigDirPlaces places;
        // An empty string stands for an unset variable.
        places.velmoraHome = c.velmoraHome ? root / "mine" : "";
        places.executableDir = root / "bin/";
        // Converted to std::string so that the text is compared and not the pointers.
        places.xdgConfigHome = std::string(c.xdg) == "abs" ? root / "xdg" : c.xdg;
        places.home = root / "home";

        const ConfigDirChoice choice = ChooseConfigDir(places);
        // Each result ends in a slash, even where the place was given without one, as "mine" is.
        // The two user folders get "velmora/" appended, while VELMORA_HOME and the portable folder
        // are used directly. With XDG_CONFIG_HOME set to "relative/config" the answer is
        // home/.config/velmora/.
        const std::string expected[] = {root / "mine/", root / "bin/", root / "xdg/velmora/",
                                        root / "home/.config/velmora/"};
        // The last two entries are equal: the kind does not tell XDG_CONFIG_HOME from ~/.config,
        // only the path does.
        const ConfigDirKind kinds[] = {ConfigDirKind::VelmoraHome, ConfigDirKind::Portable, ConfigDirKind::UserConfig,
                                       ConfigDirKind::UserConfig};
        EXPECT_EQ(choice.path, expected[c.expect]) << c.what;
        EXPECT_EQ(choice.kind, kinds[c.expect]) << c.what;
        // Choosing creates nothing.
        EXPECT_FALSE(std::filesystem::exists(root / "home/.config")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(root / "xdg")) << c.what;
    }
}

// Unlike a relative XDG_CONFIG_HOME, which is ignored, a relative VELMORA_HOME is used and
// resolved against the current folder.
TEST(ConfigDir, ARelativeVelmoraHomeIsMadeAbsolute)
{
    ConfigDirPlaces places;
    places.velmoraHome = "some/where";
    places.home = "/nonexistent";
    EXPECT_EQ(ChooseConfigDir(places).path, (std::filesystem::current_path() / "some/where/").string());
}

// Goes through the real environment, with HOME pointing into the temporary folder so that the
// configuration of whoever runs the test is not touched.
TEST(ConfigDir, TheUserFolderIsCreatedOwnerOnlyWithItsParents)
{
    TempDir root;
    // Set to empty, which has to count as not set; otherwise the path would not come from HOME.
    const ScopedEnv velmoraHome("VELMORA_HOME", "");
    const ScopedEnv xdg("XDG_CONFIG_HOME", "");
    const ScopedEnv home("HOME", root / "home");
    // Under this mask a folder made with the usual 0777 would get 0755. The 0700 expected below
    // therefore has to be asked for by ConfigDir() itself. The old mask is back before the first
    // check, so a failing ASSERT cannot leave it changed.
    const ::mode_t oldMask = ::umask(022);
    const std::string dir = ConfigDir();
    ::umask(oldMask);
    EXPECT_EQ(dir, root / "home/.config/velmora/");
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(ModeOf(dir), 0700);
    // The parent was missing too and must be as private as the folder itself.
    EXPECT_EQ(ModeOf(root / "home/.config"), 0700);
    EXPECT_EQ(ProgramDir(), dir) << "settings and accounts use the same folder";

    // A folder that exists keeps the rights its owner gave it.
    ::chmod(dir.c_str(), 0750);
    // The second call finds the folder there and must not set it back to 0700.
    EXPECT_EQ(ConfigDir(), dir);
    EXPECT_EQ(ModeOf(dir), 0750);
}

TEST(ConfigDir, TheHomeFolderComesFromThePasswordDatabaseWithoutHome)
{
    // Copied into a string, since the pointer from getenv need not stay valid once the variable is
    // removed.
    const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("HOME");
    // HOME is missing only for this one call; it is put back before the checks.
    const ConfigDirPlaces places = ConfigDirPlaces::FromEnvironment();
    if (!saved.empty())
        ::setenv("HOME", saved.c_str(), 1);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(places.home, user->pw_dir);
    // parent_path() drops the final slash, so it is added again to match the form of
    // executableDir.
    EXPECT_EQ(places.executableDir, std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

TEST(DoorPicture, FoundInTheConfigFolderThenTheDataFolderThenBesideTheExecutableNeverInTheCurrentFolder)
{
    struct Case {
        const char* what;
        bool inConfig, inShare, inExe;
        // The three flags place a copy in each folder, so every row takes away the first match of
        // the row before.
        const char* expected; // relative to the test root; "" for the built-in picture
    } cases[] = {
        {"the user's own picture wins", true, true, true, "conf/normal.bmp"},
        {"the installed one", false, true, true, "prefix/share/velmora/normal.bmp"},
        {"the one beside the executable", false, false, true, "prefix/bin/normal.bmp"},
        {"none: the built-in one", false, false, false, ""},
    };
    for (const Case& c : cases) {
        TempDir root;
        std::filesystem::create_directories(root / "conf");
        std::filesystem::create_directories(root / "prefix/bin");
        std::filesystem::create_directories(root / "prefix/share/velmora");
        std::filesystem::create_directories(root / "cwd");
        // A decoy that is there in every case. The last row expects "" although this file lies in
        // the current folder during the lookup.
        WriteFile(root / "cwd/normal.bmp", "BM");
        if (c.inConfig)
            WriteFile(root / "conf/normal.bmp", "BM");
        if (c.inShare)
            WriteFile(root / "prefix/share/velmora/normal.bmp", "BM");
        if (c.inExe)
            WriteFile(root / "prefix/bin/normal.bmp", "BM");
        ConfigDirPlaces places;
        places.velmoraHome = root / "conf";
        // The shared data folder is expected at ../share/velmora as seen from this folder, which
        // is why the tree has bin and share side by side under prefix.
        places.executableDir = root / "prefix/bin/";
        places.home = root / "home";

        const std::filesystem::path oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(root / "cwd");
        const std::string found = FindDoorPicture("normal.bmp", places);
        // Restored before the check and before the TempDir goes away, so the process is not left
        // standing in a removed folder.
        std::filesystem::current_path(oldCwd);
        EXPECT_EQ(found, *c.expected ? root / c.expected : "") << c.what;
    }
}

// conf/open.bmp matches the name exactly and comes first in the search, but it is a folder, so the
// search goes on. The path returned has the spelling found on disk, OPEN.BMP.
TEST(DoorPicture, AFolderOfThatNameIsSkippedAndLetterCaseIsFree)
{
    TempDir root;
    std::filesystem::create_directories(root / "conf/open.bmp");
    std::filesystem::create_directories(root / "bin");
    WriteFile(root / "bin/OPEN.BMP", "BM");
    ConfigDirPlaces places;
    places.velmoraHome = root / "conf";
    places.executableDir = root / "bin/";
    EXPECT_EQ(FindDoorPicture("open.bmp", places), root / "bin/OPEN.BMP");
}

// Without VELMORA_HOME the lookup passes through the user folder below home, which does not exist.
// It must answer "" and leave it that way.
TEST(DoorPicture, TheUserConfigFolderIsNotCreatedByTheLookup)
{
    TempDir root;
    std::filesystem::create_directories(root / "bin");
    ConfigDirPlaces places;
    places.executableDir = root / "bin/";
    places.home = root / "home";
    EXPECT_EQ(FindDoorPicture("normal.bmp", places), "");
    EXPECT_FALSE(std::filesystem::exists(root / "home"));
}

/*
 * Checks the small helpers for names and folders: finding an entry whatever its letter case,
 * telling hidden names, creating, listing and removing, and sorting. Tests that need files make
 * them in a TempDir. Results that differ between Windows and POSIX are chosen with _WIN32.
 */
#include "platform/FileSystem.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace velmora;
using velmora::test::TempDir;
using velmora::test::WriteFile;

// The result is the spelling on disk, not the one asked for, so a caller can build a path that
// opens on a file system that tells case apart.
TEST(FileSystem, EntriesAreFoundUnderAnyCase)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "server");
    WriteFile(dir / "Office.INI", "");
    EXPECT_EQ(FindEntryNoCase(dir.path(), "Server"), "server");
    EXPECT_EQ(FindEntryNoCase(dir.path(), "office.ini"), "Office.INI");
    EXPECT_EQ(FindEntryNoCase(dir.path(), "other"), std::nullopt);
#ifndef _WIN32
    // Two spellings side by side (a file system that tells case apart): the exact one, else
    // always the same one.
    WriteFile(dir / "office.ini", "");
    EXPECT_EQ(FindEntryNoCase(dir.path(), "office.ini"), "office.ini");
    // Neither file matches exactly. Office.INI is expected, which is also the first of the two in
    // byte order.
    EXPECT_EQ(FindEntryNoCase(dir.path(), "OFFICE.ini"), "Office.INI");
#endif
}

#ifndef _WIN32
// POSIX has no hidden attribute: the name decides.
TEST(FileSystem, HiddenNamesBeginWithADotButDotIniIsAnAccount)
{
    struct Case {
        const char* name;
        bool hidden;
    } cases[] = {{".ini", false}, {".INI", false}, {".h.ini", true}, {".hidden", true}, {"a.ini", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsHiddenOrSystem("/x/", c.name), c.hidden) << c.name;
}
#endif

TEST(FileSystem, FoldersAndPlainFiles)
{
    TempDir dir;
    const std::string deep = dir / "a/b/c";
    EXPECT_TRUE(CreateFolders(deep));
    EXPECT_TRUE(IsFolder(deep));
    EXPECT_FALSE(IsPlainFile(deep));
    WriteFile(dir / "f", "");
    EXPECT_TRUE(IsPlainFile(dir / "f"));
    // "f" is a plain file, so no folder can be made below it.
    EXPECT_FALSE(CreateFolders(dir / "f/g"));
    EXPECT_TRUE(RemoveFile(dir / "f"));
    // Removing a file that is already gone reports failure.
    EXPECT_FALSE(RemoveFile(dir / "f"));
    auto names = ListFolder(dir.path()).value();
    // Only the direct entries are listed: "b" and "c" lie deeper, and "f" was removed.
    EXPECT_EQ(names, std::vector<std::string>{"a"});
    EXPECT_EQ(ListFolder(dir / "none"), std::nullopt);
}

TEST(FileSystem, OwnNameIsThePartAfterTheLastSlash)
{
    EXPECT_EQ(OwnName("/home/u/写真 1.png"), "写真 1.png");
#ifdef _WIN32
    EXPECT_EQ(OwnName("relative/a\\b.txt"), "b.txt"); // a backslash separates Windows folders
#else
    EXPECT_EQ(OwnName("relative/a\\b.txt"), "a\\b.txt"); // a backslash is part of a POSIX name
#endif
    EXPECT_EQ(OwnName("plain.txt"), "plain.txt");
    EXPECT_EQ(OwnName("folder/"), "");
}

// "_" before the letters means comparing in lower case, since it would follow them in upper case.
// std::sort does not keep the order of equal items, so A.ini before a.ini needs a tie-break in
// LessNoCase.
TEST(FileSystem, NamesSortWithoutCase)
{
    std::vector<std::string> names = {"c.INI", "b.ini", "A.ini", "a.ini", "_x.ini", "Z.ini", "日本.ini", "1.ini"};
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return LessNoCase(a, b); });
    EXPECT_EQ(names,
              (std::vector<std::string>{"1.ini", "_x.ini", "A.ini", "a.ini", "b.ini", "c.INI", "Z.ini", "日本.ini"}));
}

// `velmora` without a command becomes velmora-door from its own folder.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>

using velmora::test::ReadFile;
using velmora::test::TempDir;
using velmora::test::WriteFile;

namespace fs = std::filesystem;

namespace {

// Runs a shell command; its exit status.
int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A copy of velmora in a folder of its own.
std::string CopyProgram(const TempDir& dir)
{
    const std::string copy = dir / "velmora";
    fs::copy_file(VELMORA_EXECUTABLE, copy);
    return copy;
}

} // namespace

TEST(StartDoor, ReplacesItselfWithTheDoorBesideIt)
{
    TempDir dir;
    const std::string velmora = CopyProgram(dir);
    // A stand-in door that tells how it was started; its exit status is what velmora ends with.
    WriteFile(dir / "velmora-door", "#!/bin/sh\necho \"$0|$#\" > \"$(dirname \"$0\")/started\"\nexit 7\n");
    fs::permissions(dir / "velmora-door", fs::perms::owner_all);
    // Started through a link from another folder: the door still comes from the program's own.
    TempDir elsewhere;
    fs::create_symlink(velmora, elsewhere / "velmora");

    EXPECT_EQ(Shell("cd / && " + (elsewhere / "velmora") + " 2>" + (dir / "err")), 7) << ReadFile(dir / "err");
    EXPECT_EQ(ReadFile(dir / "started"), (dir / "velmora-door") + "|0\n");
}

TEST(StartDoor, MissingDoorIsAClearErrorNamingThePath)
{
    TempDir dir;
    const std::string velmora = CopyProgram(dir);
    EXPECT_EQ(Shell(velmora + " >" + (dir / "out") + " 2>" + (dir / "err")), 1);
    const std::string err = ReadFile(dir / "err");
    EXPECT_NE(err.find(dir / "velmora-door"), std::string::npos) << err;
    EXPECT_NE(err.find("起動できません"), std::string::npos) << err;
    EXPECT_NE(err.find("No such file"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(dir / "out"), "");
}

/*
 * Checks that the upload settings survive the trip to settings.ini and back, and that bad files
 * and bad values end in defaults or a message naming the file. A fresh temporary folder stands in
 * as VELMORA_HOME, so the path the code works out leads there. Tests put raw bytes in place and
 * read them through ReadSettings, or call WriteSettings and compare the bytes left behind. The
 * last test holds WriteSettings against the same keys written one at a time through IniFile.
 */
#include "app/upload/Settings.h"

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/IniSamples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace velmora;
using velmora::test::ReadFile;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;
using velmora::test::WriteFile;

namespace {

class SettingsFile : public ::testing::Test {
protected:
    // Must stay declared before m_env: members are initialised in this order, and m_env takes its
    // value from this folder's path.
    TempDir m_home;
    ScopedEnv m_env{"VELMORA_HOME", m_home.path()};
    std::string Path() const { return m_home / "settings.ini"; }
};

} // namespace

TEST_F(SettingsFile, WithoutAFileTheDoorIsCentredAndCopyingIsOn)
{
    EXPECT_EQ(SettingsFilePath(), Path());
    const Settings s = ReadSettings(1024, 768);
    // The centred default is half the screen less 20: 1024 / 2 - 20 = 492 across, 768 / 2 - 20 =
    // 364 down.
    EXPECT_EQ(s.windowLeft, 492);
    EXPECT_EQ(s.windowTop, 364);
    EXPECT_TRUE(s.copyUrlAfterUpload);
    EXPECT_EQ(s.currentServer, "");
    EXPECT_EQ(ReadSettings(1025, 769).windowLeft, 492) << "half the width rounded down";
}

#ifndef _WIN32
// A FIFO where the file should be is refused by name without waiting for a writer; the door asks
// for the defaults and the message together, so it still stands centred.
TEST_F(SettingsFile, AFifoInItsPlaceIsRefusedByNameWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);
    try {
        ReadSettings(1024, 768);
        // ADD_FAILURE records the failure and goes on, where FAIL would return and skip the second
        // half of the test.
        ADD_FAILURE() << "read a FIFO";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(Path() + " は", 0), 0u) << e.what();
    }
    std::string refused;
    const Settings s = ReadSettings(1024, 768, &refused);
    EXPECT_EQ(refused.rfind(Path() + " は", 0), 0u) << refused;
    EXPECT_EQ(s.windowLeft, 492);
    EXPECT_EQ(s.windowTop, 364);
    EXPECT_TRUE(s.copyUrlAfterUpload);
}
#endif

TEST_F(SettingsFile, ValueForms)
{
    // Of these copy values "0" alone turns copying off. For the left edge, "$64" and "0x1F" are
    // read as hexadecimal (100 and 31), text and an empty value give the centred 492, and 5000 is
    // kept although the screen is 1024 wide.
    struct Case {
        const char* left;
        const char* copy;
        int expectedLeft;
        bool expectedCopy;
    } cases[] = {
        {"$64", "0", 100, false},  {"abc", "2", 492, true}, {"0x1F", "0x1", 31, true},
        {"-30", "yes", -30, true}, {"", "", 492, true},     {"5000", "1", 5000, true},
    };
    for (const Case& c : cases) {
        WriteFile(Path(), std::string("[General]\r\nWindowLeft=") + c.left + "\r\nCopyURLAfterUpload=" + c.copy +
                              "\r\nCurrentServer=\x8E\x64\x8E\x96\r\n");
        const Settings s = ReadSettings(1024, 768);
        EXPECT_EQ(s.windowLeft, c.expectedLeft) << c.left;
        EXPECT_EQ(s.windowTop, 364) << c.left;
        EXPECT_EQ(s.copyUrlAfterUpload, c.expectedCopy) << c.copy;
        // The file holds the name in Shift_JIS, while the program holds it in UTF-8.
        EXPECT_EQ(s.currentServer, "仕事");
    }
}

TEST_F(SettingsFile, WritingUsesTheOrderOfTheDoorAndKeepsTheRest)
{
    Settings s;
    s.windowLeft = 492;
    s.windowTop = 364;
    s.copyUrlAfterUpload = true;
    s.currentServer = "仕事";
    WriteSettings(s);
    EXPECT_EQ(
        ReadFile(Path()),
        "[General]\r\nWindowLeft=492\r\nWindowTop=364\r\nCopyURLAfterUpload=1\r\nCurrentServer=\x8E\x64\x8E\x96\r\n");

    // Section and key are matched without regard to case. The line found keeps its place and
    // spelling and gets a new value; the three missing keys go to the end of that section.
    WriteFile(Path(), "[Mine]\r\nx=1\r\n[general]\r\ncurrentserver=old\r\nOther=2\r\n");
    s.copyUrlAfterUpload = false;
    s.windowLeft = -40;
    WriteSettings(s);
    EXPECT_EQ(ReadFile(Path()), "[Mine]\r\nx=1\r\n[general]\r\ncurrentserver=\x8E\x64\x8E\x96\r\nOther=2\r\n"
                                "WindowLeft=-40\r\nWindowTop=364\r\nCopyURLAfterUpload=0\r\n");
    const Settings back = ReadSettings(1024, 768);
    EXPECT_EQ(back.windowLeft, -40);
    EXPECT_FALSE(back.copyUrlAfterUpload);
    EXPECT_EQ(back.currentServer, "仕事");
}

TEST_F(SettingsFile, AServerNameTheFileCannotHoldIsForgottenNotFatal)
{
    Settings s;
    // The last four bytes are one emoji in UTF-8, which Shift_JIS has no code for.
    s.currentServer = "rocket\xF0\x9F\x9A\x80";
    EXPECT_NO_THROW(WriteSettings(s));
    EXPECT_EQ(ReadSettings(1024, 768).currentServer, "");
}

TEST_F(SettingsFile, AWriteThatFailsNamesTheFile)
{
    // The folder "gone" does not exist, and writing does not create it.
    ScopedEnv missing("VELMORA_HOME", m_home / "gone");
    try {
        WriteSettings(Settings{});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), m_home / "gone/settings.ini に書き込めません");
    }
}

// One replacement of the file gives exactly the bytes of the four keys written one by one.
TEST_F(SettingsFile, OneReplacementGivesTheBytesOfFourWrites)
{
    Settings s;
    s.windowLeft = -40;
    s.windowTop = 364;
    s.copyUrlAfterUpload = false;
    s.currentServer = "仕事";
    const std::string reference = m_home / "reference.ini";
    for (const test::IniSample& sample :
         test::IniSamples("General", "WindowLeft", "CopyURLAfterUpload", "CurrentServer")) {
        SCOPED_TRACE(sample.what);
        // Both files go before each sample, since a write keeps whatever it finds; a sample
        // without bytes means starting with no file.
        std::filesystem::remove(Path());
        std::filesystem::remove(reference);
        if (sample.bytes) {
            WriteFile(Path(), *sample.bytes);
            WriteFile(reference, *sample.bytes);
        }
        IniFile ini(reference);
        ini.WriteInteger("General", "WindowLeft", s.windowLeft);
        ini.WriteInteger("General", "WindowTop", s.windowTop);
        ini.WriteBool("General", "CopyURLAfterUpload", s.copyUrlAfterUpload);
        ini.WriteString("General", "CurrentServer", s.currentServer);

        WriteSettings(s);
        EXPECT_EQ(ReadFile(Path()), ReadFile(reference));
    }
}

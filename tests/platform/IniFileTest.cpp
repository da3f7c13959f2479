/*
 * Checks how IniFile parses values, reads a file once per object, and changes one key while
 * leaving the rest of the file alone. Many tests compare the raw bytes on disk, since line ends,
 * key spelling and Shift-JIS text are part of what must be kept. For writes that must fail,
 * ErrorOf turns the exception into text; the tests then check the message, that the old content is
 * still there and, in some, that no temporary file stays behind.
 */
#include "platform/IniFile.h"

#include "platform/Error.h"
#include "support/TempDir.h"
#ifndef _WIN32
#include "support/Unwritable.h"
#endif

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace velmora;
using velmora::test::ReadFile;
using velmora::test::TempDir;
using velmora::test::WriteFile;

namespace {

// Files in the folder other than the given ones: a failed write must leave no temporary file.
std::size_t EntryCount(const std::string& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// Only Error is caught; another exception type leaves the function and fails the test. The text
// for "nothing thrown" makes a missing error show up as a plain mismatch.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(IniFile, IntegerForms)
{
    // No value means the text is refused. Hexadecimal may fill all 32 bits, so "$FFFFFFFF" is -1,
    // while "$100000000" needs a 33rd bit and is refused. Decimal has to fit the signed range, so
    // "2147483648" is refused.
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"2", 2},
        {"-5", -5},
        {"+7", 7},
        {"0x1", 1},
        {"0X1f", 31},
        {"$64", 100},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
        {"abc", std::nullopt},
        {"yes", std::nullopt},
        {"true", std::nullopt},
        {"", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const Case& c : cases) {
        // A marker that is no expected result: after a refusal it must still be there, so a
        // caller's default survives.
        int value = 12345;
        EXPECT_EQ(IniFile::ParseInteger(c.text, value), c.value.has_value()) << c.text;
        EXPECT_EQ(value, c.value.value_or(12345)) << c.text;
    }
}

TEST(IniFile, FlagsAndIntegersFromTheFile)
{
    TempDir dir;
    const std::string path = dir / "f.ini";
    // Any number other than 0 counts as true. Text that is no number gives the default, so "yes"
    // with the default false is false. Blanks and quotes around a value are taken off before it is
    // parsed.
    struct Case {
        const char* stored;
        bool flagDefaultTrue;
        bool flagDefaultFalse;
        int integer; // default 7
    } cases[] = {
        {"0", false, false, 0},  {"1", true, true, 1},     {"2", true, true, 2},
        {"0x1", true, true, 1},  {"$64", true, true, 100}, {"yes", true, false, 7},
        {"abc", true, false, 7}, {"", true, false, 7},     {" \"0\" ", false, false, 0},
    };
    for (const Case& c : cases) {
        WriteFile(path, std::string("[S]\r\nk=") + c.stored + "\r\n");
        // A new object for each row, because an object keeps its first reading of the file.
        const IniFile ini(path);
        EXPECT_EQ(ini.ReadBool("S", "k", true), c.flagDefaultTrue) << c.stored;
        EXPECT_EQ(ini.ReadBool("S", "k", false), c.flagDefaultFalse) << c.stored;
        EXPECT_EQ(ini.ReadInteger("S", "k", 7), c.integer) << c.stored;
    }
}

TEST(IniFile, MissingFileOrKeyGivesTheDefault)
{
    TempDir dir;
    // A missing file is no error on reading; it behaves like an empty one.
    const IniFile missing(dir / "none.ini");
    EXPECT_EQ(missing.ReadString("S", "k", "def"), "def");
    EXPECT_EQ(missing.ReadInteger("S", "k", -3), -3);
    EXPECT_TRUE(missing.ReadBool("S", "k", true));
}

// What stands in the file's place but is no INI file is refused by name, on reading and on
// writing, and never waited for (a FIFO has no writer) or read whole (a huge file).
TEST(IniFile, OnlyARegularFileOfAtMostOneMebibyteIsRead)
{
    // Fifo and Device are made only on POSIX; on Windows the table has no rows for them.
    enum Kind { Fifo, Folder, Device, TwoMebibytes };
    const struct {
        const char* what;
        Kind kind;
        const char* says;
    } cases[] = {
        {"a folder", Folder, "通常のファイルではない"},
#ifndef _WIN32
        {"a device behind a symbolic link", Device, "通常のファイルではない"},
#endif
        {"a file of 2 MiB", TwoMebibytes, "大きすぎる"},
#ifndef _WIN32
        {"a FIFO", Fifo, "通常のファイルではない"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "settings.ini";
        switch (c.kind) {
        case Folder:
            std::filesystem::create_directory(path);
            break;
#ifndef _WIN32
        case Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Device:
            std::filesystem::create_symlink("/dev/null", path);
            break;
#else
        default:
            break;
#endif
        case TwoMebibytes:
            // The section and key take 10 bytes, so the file is exactly 2 MiB. They are valid, so
            // a reader that ignored the size would return "v" instead of raising the error. The
            // rest is one long comment line.
            WriteFile(path, "[S]\r\nk=v\r\n" + std::string(2 * 1024 * 1024 - 10, ';'));
            break;
        }
        // Stands outside ErrorOf, so creating the object must not throw; the refusal has to come
        // from the read.
        IniFile ini(path);
        // Only the beginning of the message is compared: the path and the reason, whatever
        // follows.
        EXPECT_EQ(ErrorOf([&] { ini.ReadString("S", "k", "def"); }).rfind(path + " は" + c.says, 0), 0u);
        // Writing reports its own general message and not the reason that reading gives.
        EXPECT_EQ(ErrorOf([&] { ini.WriteString("S", "k", "new"); }), path + " に書き込めません");
        if (c.kind == TwoMebibytes) {
            EXPECT_EQ(ReadFile(path).size(), 2 * 1024 * 1024u); // left as it was
        }
    }
}

// One object answers from one reading of the file, so the keys it gives never mix two versions
// of a file that is replaced in between.
TEST(IniFile, TheKeysOfOneObjectComeFromOneReading)
{
    TempDir dir;
    const std::string path = dir / "a.ini";
    WriteFile(path, "[S]\r\nhost=old.example\r\ndir=/old\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "host", ""), "old.example");
    // Replaces the file behind the object's back. The object has already read it for "host", so
    // "dir" still comes from the old text.
    WriteFile(path, "[S]\r\nhost=new.example\r\ndir=/new\r\n");
    EXPECT_EQ(ini.ReadString("S", "dir", ""), "/old");
    // Its own writes are seen, and they start from the file as it is now.
    ini.WriteString("S", "url", "http://x/");
    EXPECT_EQ(ini.ReadString("S", "dir", ""), "/new");
    EXPECT_EQ(ini.ReadString("S", "url", ""), "http://x/");
    // The write added its key to the file as it was on disk. Had it started from the text read
    // earlier, the host would be back to old.example.
    EXPECT_EQ(IniFile(path).ReadString("S", "host", ""), "new.example");
}

TEST(IniFile, WritesCreateTheFileWithCrLfAndKeepEverythingElse)
{
    TempDir dir;
    IniFile ini(dir / "settings.ini");
    ini.WriteInteger("General", "WindowLeft", -12);
    ini.WriteBool("General", "CopyURLAfterUpload", false);
    ini.WriteString("General", "CurrentServer", "");
    // Keys stand in the order they were first written, false is stored as 0, and an empty string
    // still gets its line.
    EXPECT_EQ(ReadFile(ini.path()), "[General]\r\nWindowLeft=-12\r\nCopyURLAfterUpload=0\r\nCurrentServer=\r\n");

    // A file edited by hand: plain LF line ends, a key in other letter case, a comment and a key
    // the program does not know.
    WriteFile(ini.path(), "; mine\n[General]\nwindowleft=5\nUnknown=\"x\"\n\n[Other]\nk=v\n");
    ini.WriteInteger("General", "WindowLeft", 6);
    ini.WriteInteger("General", "WindowTop", 7);
    // Only the lines written get CRLF; the others keep their LF. The key keeps the spelling it had
    // in the file, and the new key goes after the last entry of its section, before the blank line
    // that sets off [Other].
    EXPECT_EQ(ReadFile(ini.path()),
              "; mine\n[General]\nwindowleft=6\r\nUnknown=\"x\"\nWindowTop=7\r\n\n[Other]\nk=v\n");
    EXPECT_EQ(ini.ReadInteger("GENERAL", "windowTOP", 0), 7);
}

TEST(IniFile, AFileNameAsLongAsTheFileSystemAllowsCanBeWritten)
{
    TempDir dir;
    // 251 letters and ".ini" make 255 bytes, the usual limit for one name. A temporary file named
    // by adding something to this name would be too long to create.
    IniFile ini(dir / (std::string(251, 'n') + ".ini"));
    ini.WriteString("S", "k", "v");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
}

TEST(IniFile, JapaneseGoesThroughShiftJis)
{
    TempDir dir;
    IniFile ini(dir / "j.ini");
    const std::string text = "アップロード/日本語～①ソ表\\"; // "ソ" and "表" end in the byte of "\"
    ini.WriteString("セクション", "キー", text);
    EXPECT_EQ(ini.ReadString("セクション", "キー", ""), text);
    const std::string bytes = ReadFile(ini.path());
    // Five bytes are the bracket and two characters of two bytes each.
    EXPECT_EQ(bytes.substr(0, 5), "[\x83Z\x83N"); // "[セク" in Shift-JIS
    // This byte begins the kana in UTF-8 and does not occur in the Shift-JIS form of the text
    // written here.
    EXPECT_EQ(bytes.find("\xE3"), std::string::npos) << "no UTF-8 in the file";
}

TEST(IniFile, TextShiftJisCannotHoldIsRefusedAndNothingIsWritten)
{
    TempDir dir;
    const std::string path = dir / "a.ini";
    WriteFile(path, "[Account]\r\nhost=old\r\n");
    IniFile ini(path);
    // The four bytes are an emoji in UTF-8, which Shift-JIS has no code for. The message has to
    // name both the key and the file.
    const std::string emoji = ErrorOf([&] { ini.WriteString("Account", "host", "server\xF0\x9F\x98\x80"); });
    EXPECT_NE(emoji.find("「host」"), std::string::npos) << emoji;
    EXPECT_NE(emoji.find(path), std::string::npos) << emoji;
    // Written as it stands, this value would end its line and add a second section with a key of
    // its own.
    const std::string lineBreak = ErrorOf([&] { ini.WriteString("Account", "dir", "a\r\n[Account]\r\npass=x"); });
    EXPECT_NE(lineBreak.find("「dir」"), std::string::npos) << lineBreak;
    // With "=" in the key, the line would be read back as key "a" with the value "b=x".
    EXPECT_NE(ErrorOf([&] { ini.WriteString("Account", "a=b", "x"); }), "(no error)");
    EXPECT_EQ(ReadFile(path), "[Account]\r\nhost=old\r\n");
    EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(IniFile, AWriteThatFailsNamesTheFileAndLeavesItAsItWas)
{
    TempDir dir;
    // A missing folder is not created, and a path through a plain file cannot be a folder.
    WriteFile(dir / "plain", "x");
    // The third path is the folder itself, which cannot be replaced by a file.
    for (const std::string& path : {dir / "missing/a.ini", dir / "plain/a.ini", dir.path()}) {
        IniFile ini(path);
        EXPECT_EQ(ErrorOf([&] { ini.WriteString("S", "k", "v"); }), path + " に書き込めません");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(ReadFile(dir / "plain"), "x");
}

#ifndef _WIN32
// Rights, file-size limits and symbolic links as POSIX has them.
TEST(IniFile, AWriteProtectedFolderOrFileIsNotWritten)
{
    TempDir dir;
    const std::string folder = dir / "ro/";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "a.ini";
    WriteFile(path, "[S]\r\nk=old\r\n");
    {
        // The braces bound the life of the guard, so that the folder and the file are each tested
        // under their own protection.
        velmora::test::Unwritable protect(folder);
        if (!protect.ok())
            GTEST_SKIP() << "cannot write-protect a folder here";
        IniFile ini(path);
        EXPECT_EQ(ErrorOf([&] { ini.WriteString("S", "k", "new"); }), path + " に書き込めません");
        // A file that does not exist yet fails in the same way, since a new entry needs write
        // permission on the folder.
        IniFile fresh(folder + "b.ini");
        EXPECT_EQ(ErrorOf([&] { fresh.WriteString("S", "k", "new"); }), fresh.path() + " に書き込めません");
    }
    {
        // Here the folder is writable and only the file is protected. Putting a new file in its
        // place would succeed, because POSIX asks only for rights on the folder, so the write must
        // respect the file's own rights.
        velmora::test::Unwritable protect(path);
        ASSERT_TRUE(protect.ok());
        IniFile ini(path);
        EXPECT_EQ(ErrorOf([&] { ini.WriteString("S", "k", "new"); }), path + " に書き込めません");
    }
    EXPECT_EQ(ReadFile(path), "[S]\r\nk=old\r\n");
    EXPECT_EQ(EntryCount(folder), 1u);
}

TEST(IniFile, AFullDiskLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir / "a.ini";
    // 209 bytes in all, well below the limit of 1024 set later, while the new value of 4000
    // letters goes beyond it.
    const std::string old = "[S]\r\nk=" + std::string(200, 'o') + "\r\n";
    WriteFile(path, old);
    // A file-size limit makes the write fail like a full disk does, whoever runs the test.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of this signal ends the process. When it is ignored, a write past the
    // limit returns an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    IniFile ini(path);
    // The limit holds for the whole process, so the result is stored and checked only after limit
    // and signal handler are back.
    const std::string error = ErrorOf([&] { ini.WriteString("S", "k", std::string(4000, 'n')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, path + " に書き込めません");
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(EntryCount(dir.path()), 1u);
}

// A file replaced by a new one would lose its mode, and a link replaced by a plain file would no
// longer lead to its target. The mode 0640 is set on purpose, to differ from the common 0644 and
// 0600 of new files.
TEST(IniFile, AWriteKeepsPermissionsAndSymbolicLinks)
{
    TempDir dir;
    const std::string target = dir / "real.ini";
    const std::string link = dir / "link.ini";
    WriteFile(target, "[S]\r\nk=1\r\n");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, link);
    IniFile ini(link);
    ini.WriteString("S", "k", "2");
    // The write went to the file behind the link and left the link itself in place.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "[S]\r\nk=2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
#endif

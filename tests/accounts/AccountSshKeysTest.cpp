// The SFTP keys after the seven: "SSH" wins over "SFTP", files without them read and write as
// before, and the three protocols are stored as the other readers of these files expect. Also
// "SafeReplace", the other key after the seven.
#include "accounts/AccountProtocol.h"
#include "accounts/AccountStore.h"
#include "platform/Error.h"
#include "platform/TextEncoding.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The file's [Account] lines in UTF-8, without the encrypted credentials.
std::string KeysOf(const std::string& path)
{
    // The file is in the ANSI code page; in UTF-8 its lines can be compared with the literals in
    // the tests.
    std::string text = AnsiToUtf8(test::ReadFile(path));
    std::string keys;
    // Splits at CRLF and ends each kept line with "|": "[Account]\r\nhost=h\r\n" becomes
    // "[Account]|host=h|". A last line without CRLF is taken up to the end of the text, and
    // setting at to the size then ends the loop.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind("id=", 0) != 0 && line.rfind("pass=", 0) != 0)
            keys += line + "|";
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return keys;
}

class AccountSshKeys : public testing::Test {
protected:
    // Creates the account folder, which both Raw and WriteAccount need to be there.
    void SetUp() override { ListAccountNames(); }

    // Writes the file directly, past WriteAccount, so a test can give values and key orders the
    // store would not write itself. The bytes go in unconverted, and body has to bring its own
    // CRLF after each line.
    void Raw(const std::string& name, const std::string& body)
    {
        test::WriteFile(AccountFilePath(name), "[Account]\r\nhost=h\r\n" + body);
    }

    test::TempDir m_home;
    test::ScopedEnv m_env{"VELMORA_HOME", m_home.path()};
};

TEST_F(AccountSshKeys, ReadingTheTwoFlags)
{
    struct Case {
        const char* body;
        Protocol protocol;
    };
    const Case cases[] = {
        {"SFTP=0\r\n", Protocol::Ftp},           {"SFTP=1\r\n", Protocol::Ftps},
        {"SFTP=1\r\nSSH=1\r\n", Protocol::Sftp}, // SSH wins whatever SFTP holds
        {"SFTP=0\r\nSSH=1\r\n", Protocol::Sftp}, {"SFTP=1\r\nSSH=0\r\n", Protocol::Ftps},
        {"SSH=yes\r\n", Protocol::Ftp}, // not a number: off, as every flag of the file
    };
    // Each round overwrites the same file, so no flag is left from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Raw("a", c.body);
        const ServerAccount a = ReadAccount("a");
        EXPECT_EQ(ProtocolOf(a), c.protocol);
    }
}

TEST_F(AccountSshKeys, WritingEachProtocolAndTheNewKeys)
{
    ServerAccount a;
    a.name = "a";
    a.host = "h";
    a.dir = "d";
    a.url = "u";
    SetProtocol(a, Protocol::Ftp);
    WriteAccount(a);
    EXPECT_EQ(KeysOf(AccountFilePath("a")), "[Account]|host=h|passive=0|SFTP=0|dir=d|url=u|")
        << "a file of the seven keys stays one";

    SetProtocol(a, Protocol::Ftps);
    WriteAccount(a);
    EXPECT_EQ(KeysOf(AccountFilePath("a")), "[Account]|host=h|passive=0|SFTP=1|dir=d|url=u|");

    // The "SFTP" key stands for FTPS, so an SFTP account has it at 0 and is marked by SSH=1
    // instead. The new keys follow the old seven, which keep their order.
    SetProtocol(a, Protocol::Sftp);
    a.keyFile = "/home/me/.ssh/鍵 ed25519";
    a.hostKey = "SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s";
    WriteAccount(a);
    EXPECT_EQ(KeysOf(AccountFilePath("a")),
              "[Account]|host=h|passive=0|SFTP=0|dir=d|url=u|SSH=1|KeyFile=/home/me/.ssh/鍵 ed25519|"
              "HostKey=SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s|");
    const ServerAccount back = ReadAccount("a");
    EXPECT_EQ(ProtocolOf(back), Protocol::Sftp);
    EXPECT_EQ(back.keyFile, a.keyFile);
    EXPECT_EQ(back.hostKey, a.hostKey);

    // Back to FTP: the keys that were there stay, saying so.
    SetProtocol(a, Protocol::Ftp);
    // Empty values were left out of the first FTP file, but here the keys are already in it. They
    // are written empty, since leaving them alone would keep the old key path and fingerprint.
    a.keyFile.clear();
    a.hostKey.clear();
    WriteAccount(a);
    EXPECT_EQ(KeysOf(AccountFilePath("a")), "[Account]|host=h|passive=0|SFTP=0|dir=d|url=u|SSH=0|KeyFile=|HostKey=|");
    EXPECT_EQ(ProtocolOf(ReadAccount("a")), Protocol::Ftp);
}

// On unless the file says 0; written only when it is off or the file has it already.
TEST_F(AccountSshKeys, SafeReplaceIsOnByDefaultAndWrittenOnlyWhenSet)
{
    struct Case {
        const char* body;
        bool on;
    };
    // The empty body is a file without the key, which has to read as on.
    for (const Case& c : {Case{"", true}, Case{"SafeReplace=1\r\n", true}, Case{"SafeReplace=0\r\n", false}}) {
        SCOPED_TRACE(c.body);
        Raw("a", c.body);
        EXPECT_EQ(ReadAccount("a").safeReplace, c.on);
    }

    // A second account with no file yet: the default must leave no SafeReplace line. The next two
    // writes go to the same file, where the line first appears as 0 and then has to change to 1,
    // not vanish.
    ServerAccount a;
    a.name = "b";
    a.host = "h";
    WriteAccount(a);
    EXPECT_EQ(KeysOf(AccountFilePath("b")), "[Account]|host=h|passive=0|SFTP=0|dir=|url=|");
    a.safeReplace = false;
    WriteAccount(a);
    EXPECT_EQ(KeysOf(AccountFilePath("b")), "[Account]|host=h|passive=0|SFTP=0|dir=|url=|SafeReplace=0|");
    EXPECT_FALSE(ReadAccount("b").safeReplace);
    a.safeReplace = true;
    WriteAccount(a);
    EXPECT_EQ(KeysOf(AccountFilePath("b")), "[Account]|host=h|passive=0|SFTP=0|dir=|url=|SafeReplace=1|");
}

// The publishing keys: read with their defaults, written only when set or already there, and a
// pattern that would be refused is never stored.
TEST_F(AccountSshKeys, NamePatternAndEncodeAddressAreWrittenOnlyWhenSet)
{
    struct Case {
        const char* body;
        const char* pattern;
        bool encode;
    };
    // The flag is read as a number: 0x1 is hexadecimal and on, while "yes" is no number and counts
    // as off.
    for (const Case& c : {Case{"", "", false},
                          Case{"NamePattern={stem}-{random}{ext}\r\nEncodeAddress=1\r\n", "{stem}-{random}{ext}", true},
                          Case{"EncodeAddress=0x1\r\n", "", true}, Case{"EncodeAddress=yes\r\n", "", false}}) {
        SCOPED_TRACE(c.body);
        Raw("a", c.body);
        const ServerAccount a = ReadAccount("a");
        EXPECT_EQ(a.namePattern, c.pattern);
        EXPECT_EQ(a.encodeAddress, c.encode);
    }

    ServerAccount a;
    a.name = "b";
    a.host = "h";
    WriteAccount(a);
    EXPECT_EQ(KeysOf(AccountFilePath("b")), "[Account]|host=h|passive=0|SFTP=0|dir=|url=|");
    a.namePattern = "写真-{date}{ext}";
    a.encodeAddress = true;
    WriteAccount(a);
    EXPECT_EQ(KeysOf(AccountFilePath("b")),
              "[Account]|host=h|passive=0|SFTP=0|dir=|url=|NamePattern=写真-{date}{ext}|EncodeAddress=1|");
    // Back to the defaults, but both lines exist by now, so they are written as an empty value and
    // 0 and not removed.
    a.namePattern.clear();
    a.encodeAddress = false;
    WriteAccount(a);
    EXPECT_EQ(KeysOf(AccountFilePath("b")),
              "[Account]|host=h|passive=0|SFTP=0|dir=|url=|NamePattern=|EncodeAddress=0|");

    // The flag changes together with the bad pattern. The file must still say EncodeAddress=0
    // afterwards, which shows the pattern is checked before any key is written.
    a.namePattern = "{stem}-{rnd}";
    a.encodeAddress = true;
    try {
        WriteAccount(a);
        ADD_FAILURE() << "a pattern with an unknown token was stored";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("{rnd}"), std::string::npos) << e.what();
    }
    EXPECT_EQ(KeysOf(AccountFilePath("b")),
              "[Account]|host=h|passive=0|SFTP=0|dir=|url=|NamePattern=|EncodeAddress=0|");
}

// Reading gives SFTP because SSH wins, and writing brings the old flag down to 0. Keys already in
// the file keep their places, so SSH and HostKey come before passive, dir and url, which were
// missing and are added at the end.
TEST_F(AccountSshKeys, AnSftpFileWithTheOldFlagSetIsWrittenInTheNewForm)
{
    Raw("a", "SFTP=1\r\nSSH=1\r\nHostKey=SHA256:x\r\n");
    WriteAccount(ReadAccount("a"));
    EXPECT_EQ(KeysOf(AccountFilePath("a")), "[Account]|host=h|SFTP=0|SSH=1|HostKey=SHA256:x|passive=0|dir=|url=|");
}

// A SHA-256 hash has 32 bytes, or 256 bits, which take 43 Base64 characters without padding. Those
// carry 258 bits, so the last two must be zero: "s" is 44 (101100) and fits, "t" is 45 (101101)
// and does not.
TEST(HostKeyFingerprintForm, OnlyOpenSshsSha256Form)
{
    EXPECT_TRUE(IsHostKeyFingerprint("SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s"));
    for (const char* wrong :
         {"", "SHA256:", "uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s",
          "sha256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s",
          "SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s=", // padded
          "SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2",   // short
          "SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2t",  // bits past the hash
          "SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD-s",  // URL alphabet
          " SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s", "MD5:16:27:ac:a5:76:28:2d:36:63:1b:56:4d:eb:df:a6:48"})
        EXPECT_FALSE(IsHostKeyFingerprint(wrong)) << wrong;
}

} // namespace
} // namespace velmora

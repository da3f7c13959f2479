// The command line with SFTP accounts: `account set` and `show` with the SSH keys, `account check`
// against a real server, and `velmora upload` that never trusts a host key by itself but prints
// the command that would.
#include "accounts/AccountProtocol.h"
#include "accounts/AccountStore.h"
#include "app/commands/AccountCommand.h"
#include "app/commands/HostKeyHint.h"
#include "app/upload/UploadJob.h"
#include "support/Process.h"
#include "support/SshServers.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace velmora {
namespace {

using test::ReadFile;
using testing::HasSubstr;

// The form the account command accepts: the prefix SHA256: and 43 characters of base64 without
// padding, which is what a 32-byte digest comes to.
constexpr char kFingerprint[] = "SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s";

// Filled the same way whether the command ran inside this process (Account) or as a program of its
// own (Shell).
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class SftpCommandTest : public testing::Test {
protected:
    // An agent named by this variable could offer keys of whoever runs the tests, and the login
    // results would then depend on the machine.
    void SetUp() override { ::unsetenv("SSH_AUTH_SOCK"); }

    // Calls the command function with string streams, so no process starts. stdinText is what
    // --password-stdin finds to read.
    static Outcome Account(const std::vector<std::string>& args, const std::string& stdinText = "")
    {
        std::istringstream in(stdinText);
        std::ostringstream out, err;
        const int status = RunAccountCommand(args, {in, out, err, false});
        return {status, out.str(), err.str()};
    }

    // The real program, through a shell, as a user would type `line`.
    Outcome Shell(const std::string& line)
    {
        // The folder of the built program goes in front of PATH, so a line starting with plain
        // `velmora` runs this build and not an installed one.
        const std::string dir = std::filesystem::path(VELMORA_EXECUTABLE).parent_path();
        // HOME lies inside the test's own folder, so a known_hosts file written by the program
        // would show up there and the real home stays untouched.
        std::filesystem::create_directories(m_files / "home");
        const int status =
            test::RunProgram({"/bin/sh", "-c", "PATH='" + dir + "':\"$PATH\" HOME='" + m_files / "home" + "'; " + line},
                             m_files / "stdout.txt", m_files / "stderr.txt");
        return {status, ReadFile(m_files / "stdout.txt"), ReadFile(m_files / "stderr.txt")};
    }

    // An ASSERT in a helper leaves only the helper: a failed `set` marks the test as failed, but
    // the caller goes on. An empty hostKey gives an account that does not trust the server yet.
    void SftpAccount(const std::string& name, const test::AsyncSshServer& server, const std::string& hostKey,
                     const std::string& dir = "")
    {
        ASSERT_EQ(Account({"set", name, "--sftp", "--host", server.Host(), "--user", server.User(), "--password-stdin",
                           "--dir", dir, "--url", "https://example.jp/", "--host-key", hostKey},
                          server.Password())
                      .status,
                  0);
    }

    // m_env takes its value from m_home, so m_home has to be declared first.
    test::TempDir m_home;
    test::ScopedEnv m_env{"VELMORA_HOME", m_home.path()};
    test::TempDir m_files;
};

TEST_F(SftpCommandTest, SetChoosesTheProtocolAndShowTellsIt)
{
    ASSERT_EQ(Account({"set", "s", "--sftp", "--key-file", "/k/id_ed25519", "--host-key", kFingerprint}).status, 0);
    // One substring over eight lines in a row pins their order as well as their values. Fields
    // that were not set are still printed, with nothing after the colon.
    EXPECT_THAT(
        Account({"show", "s"}).out,
        HasSubstr(
            "secure: no\ndir: \nurl: \ntls name: \ntls pin: \nprotocol: SFTP\nkey file: /k/id_ed25519\nhost key: " +
            std::string(kFingerprint) + "\n"));
    // The protocol options replace one another: --secure turns the SFTP account into FTPS, and
    // --sftp below turns it back.
    ASSERT_EQ(Account({"set", "s", "--secure"}).status, 0);
    EXPECT_THAT(Account({"show", "s"}).out, HasSubstr("secure: yes\n"));
    EXPECT_THAT(Account({"show", "s"}).out, HasSubstr("protocol: FTPS\n"));
    ASSERT_EQ(Account({"set", "s", "--sftp"}).status, 0);
    EXPECT_EQ(ProtocolOf(ReadAccount("s")), Protocol::Sftp);
    EXPECT_EQ(ReadAccount("s").hostKey, kFingerprint) << "the other fields stay";
    ASSERT_EQ(Account({"set", "s", "--no-secure", "--host-key="}).status, 0);
    EXPECT_EQ(ProtocolOf(ReadAccount("s")), Protocol::Ftp);
    EXPECT_EQ(ReadAccount("s").hostKey, "") << "an empty value clears it";
}

TEST_F(SftpCommandTest, AHostKeyInAnotherFormIsAUsageError)
{
    // Three near misses: the digest without its prefix, a digest that is too short, and the
    // colon-separated hex form of an MD5 fingerprint.
    for (const std::string bad : {"uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s", "SHA256:abc",
                                  "16:27:ac:a5:76:28:2d:36:63:1b:56:4d:eb:df:a6:48"}) {
        const Outcome o = Account({"set", "s", "--sftp", "--host-key", bad});
        EXPECT_EQ(o.status, 2) << bad;
        EXPECT_THAT(o.err, HasSubstr("ssh-keygen -l"));
        // The account did not exist before, so a file here would mean that the command wrote it
        // before it had checked its options.
        EXPECT_FALSE(std::filesystem::exists(AccountFilePath("s"))) << "nothing written";
    }
}

TEST_F(SftpCommandTest, TheTrustCommandQuotesTheNameForTheShell)
{
    HostKeyQuestion q;
    q.presented = {"ssh-ed25519", kFingerprint};
    const std::string option = std::string(" --host-key ") + kFingerprint;
    struct Case {
        std::string name, command;
    };
    // A plain word stays bare; other names go into single quotes, where the shell expands nothing.
    // A quote inside the name closes the string, adds an escaped quote and opens it again. A name
    // with a leading dash moves to the end behind --, so that it is not read as an option, and an
    // empty name needs '' to remain an argument at all.
    for (const Case& c :
         {Case{"office", "velmora account set office" + option},
          Case{"my site", "velmora account set 'my site'" + option},
          Case{"it's", "velmora account set 'it'\\''s'" + option},
          Case{"$(rm -rf ~)", "velmora account set '$(rm -rf ~)'" + option},
          Case{"-x", "velmora account set" + option + " -- -x"}, Case{"", "velmora account set ''" + option}}) {
        q.account = c.name;
        EXPECT_EQ(TrustHostKeyCommand(q), c.command);
    }
}

TEST_F(SftpCommandTest, CheckTellsHostKeyLoginAndFolder)
{
    test::AsyncSshServer server;
    const std::string key = server.HostKey().type + " " + server.HostKey().fingerprint;
    // Made ahead for the account "good"; the folder "missing" is never created.
    std::filesystem::create_directories(server.Root() + "/www");

    SftpAccount("new", server, "");
    Outcome o = Account({"check", "new"});
    EXPECT_EQ(o.status, 1);
    // rfind from position 0 can match only at the very start, so this tests a prefix and leaves
    // the reason after "verify: " open.
    EXPECT_EQ(o.out.rfind("host key: " + key + "\nverify: ", 0), 0u) << o.out;
    EXPECT_EQ(o.out.find("login:"), std::string::npos) << "no password goes to an untrusted server";
    EXPECT_THAT(o.err, HasSubstr("velmora account set new --host-key " + server.HostKey().fingerprint));
    EXPECT_EQ(ReadAccount("new").hostKey, "") << "nothing stored";

    SftpAccount("good", server, server.HostKey().fingerprint, "www");
    o = Account({"check", "good"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "host key: " + key + "\nverify: ok\nlogin: ok\ndir: ok\n");

    SftpAccount("nodir", server, server.HostKey().fingerprint, "missing");
    o = Account({"check", "nodir"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out.rfind("host key: " + key + "\nverify: ok\nlogin: ok\ndir: ", 0), 0u) << o.out;
    EXPECT_THAT(o.out, HasSubstr("missing"));

    // Not done with SftpAccount, because that helper passes the server's real password.
    ASSERT_EQ(Account({"set", "badpass", "--sftp", "--host", server.Host(), "--user", server.User(), "--password-stdin",
                       "--host-key", server.HostKey().fingerprint},
                      "wrong")
                  .status,
              0);
    o = Account({"check", "badpass"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out.rfind("host key: " + key + "\nverify: ok\nlogin: アカウント「badpass」でサーバー " + server.Host() +
                              " にログインできませんでした: ",
                          0),
              0u)
        << o.out;
    // A failed login ends the check, so neither a success line nor a line about the folder may
    // follow.
    EXPECT_EQ(o.out.find("login: ok"), std::string::npos);
    EXPECT_EQ(o.out.find("dir:"), std::string::npos);
}

TEST_F(SftpCommandTest, UploadRefusesAnUnknownKeyAndThePrintedCommandTrustsIt)
{
    test::AsyncSshServer server;
    SftpAccount("my site", server, "");
    // The space and the Japanese characters must come through the shell, the transfer and the
    // printed address unchanged.
    const std::string file = m_files / "写真 1.txt";
    test::WriteFile(file, "picture");

    Outcome o = Shell("velmora upload --account 'my site' '" + file + "'");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_THAT(o.err, HasSubstr(server.HostKey().fingerprint));
    const std::string command = "velmora account set 'my site' --host-key " + server.HostKey().fingerprint;
    // The command is indented and ends its line, ready to be copied. This is an ASSERT because the
    // same text is run below.
    ASSERT_THAT(o.err, HasSubstr("  " + command + "\n"));
    EXPECT_TRUE(std::filesystem::is_empty(server.Root()));
    EXPECT_EQ(ReadAccount("my site").hostKey, "") << "the command line trusts nothing by itself";

    // Running the printed text in a real shell proves the quoting of the name, not just the
    // wording of the hint.
    ASSERT_EQ(Shell(command).status, 0);
    o = Shell("velmora upload --account 'my site' '" + file + "'");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "https://example.jp/写真 1.txt\n");
    EXPECT_EQ(ReadFile(server.Root() + "/写真 1.txt"), "picture");

    // A changed key: refused, both fingerprints shown, the stored one kept.
    const std::string other = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    // Storing another well-formed fingerprint has the effect of a server whose key has changed,
    // with the server left running.
    ASSERT_EQ(Account({"set", "my site", "--host-key", other}).status, 0);
    o = Shell("velmora upload --account 'my site' '" + file + "'");
    EXPECT_EQ(o.status, 1);
    EXPECT_THAT(o.err, HasSubstr(other));
    // The hint carries the key the server presents now, so it is the same command as before, while
    // the stored key is only shown.
    EXPECT_THAT(o.err, HasSubstr("  " + command + "\n"));
    EXPECT_EQ(ReadAccount("my site").hostKey, other);
    EXPECT_FALSE(std::filesystem::exists(m_files / "home/.ssh/known_hosts"));
}

TEST_F(SftpCommandTest, ACopyWithoutTheSftpModuleSaysWhichFileIsMissing)
{
    test::AsyncSshServer server;
    SftpAccount("s", server, server.HostKey().fingerprint);
    const std::string file = m_files / "a.txt";
    test::WriteFile(file, "a");
    const std::filesystem::path copy = m_files / "bin/velmora";
    std::filesystem::create_directories(copy.parent_path());
    // Only the executable is copied, so the module is not beside it. The account already trusts
    // the server's key, so an unknown key cannot be the reason for the failure.
    std::filesystem::copy_file(VELMORA_EXECUTABLE, copy);

    // Started by its full path and not through Shell, whose PATH would find the build folder
    // first.
    const int status = test::RunProgram({copy.string(), "upload", "--account", "s", file}, m_files / "stdout.txt",
                                        m_files / "stderr.txt");
    EXPECT_EQ(status, 1);
    const std::string err = ReadFile(m_files / "stderr.txt");
    EXPECT_THAT(err, HasSubstr("velmora-sftp.so"));
    EXPECT_THAT(err, HasSubstr(m_files / "bin/"));
    EXPECT_TRUE(std::filesystem::is_empty(server.Root())) << "nothing sent";
}

} // namespace
} // namespace velmora

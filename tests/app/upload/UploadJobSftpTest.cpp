// One drop to an SFTP account, without a window, against the real SSH servers of the harness:
// asyncssh (password) and OpenSSH's sshd (key file).
#include "InEffect.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "net/ssh/SftpClient.h"
#include "support/RealServers.h"
#include "support/SshServers.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace velmora {
namespace {

using test::ReadFile;
using testing::HasSubstr;

// Tests fill this by position, and the fields are all strings, so a changed order would still
// compile and put, say, a key file where the address belongs. An empty keyFile goes with a
// password login; an empty hostKey means that no key is known yet.
struct SftpAccount {
    std::string host, user, password, dir, url, keyFile, hostKey;
    std::string name = "ssh site";
};

void PutSftpInEffect(AccountInEffect& state, const SftpAccount& a)
{
    ServerAccount account;
    account.name = a.name;
    account.host = a.host;
    account.dir = a.dir;
    account.url = a.url;
    account.ssh = true;
    account.secure = true; // "SFTP" = 1 beside "SSH" = 1 must not bring FTP with TLS in
    account.keyFile = a.keyFile;
    account.hostKey = a.hostKey;
    LoginBytes login;
    // The user and password travel beside the account, not in it, as SetAccount takes the two
    // separately.
    login.user = a.user;
    login.password = a.password;
    state.SetAccount(account, login);
}

// The account already knows the server's real host key, so a drop goes through without a question.
// Tests about unknown or changed keys overwrite that field.
SftpAccount For(const test::AsyncSshServer& server, const std::string& dir = "")
{
    return {
        server.Host(), server.User(), server.Password(), dir, "https://example.jp/", "", server.HostKey().fingerprint};
}

class UploadJobSftpTest : public testing::Test {
protected:
    void SetUp() override { ::unsetenv("SSH_AUTH_SOCK"); } // the logins under test, not the user's agent

    std::string File(const std::string& relative, const std::string& bytes) { return m_local.File(relative, bytes); }

    // Each call makes a new job with its default retries, while the clients and the account state
    // live on in the fixture. That lets one test send several drops through the same clients.
    // `connected`, when given, collects each change of the connection in order.
    UploadResult Drop(const std::vector<std::string>& paths, std::vector<bool>* connected = nullptr)
    {
        return UploadJob(m_clients, m_state).Run(paths, {}, [connected](bool on) {
            if (connected)
                connected->push_back(on);
        });
    }

    test::TempDir m_local;
    AccountInEffect m_state;
    Transports m_clients;
};

TEST_F(UploadJobSftpTest, StoresFilesInOrderSkipsFoldersAndMissingNames)
{
    test::AsyncSshServer server;
    PutSftpInEffect(m_state, For(server)); // empty folder: the login folder
    const std::string a = File("a.txt", "alpha");
    const std::string folder = m_local / "folder";
    std::filesystem::create_directories(folder);
    const std::string missing = m_local / "gone.txt";
    const std::string photo = File("写真 1.png", test::PatternBytes(1 << 20, 7));
    const std::string empty = File("empty.txt", "");

    std::vector<bool> connected;
    const UploadResult r = Drop({a, folder, missing, photo, empty}, &connected);

    ASSERT_TRUE(r.ok) << r.message;
    // The folder and the missing name are passed over without making the drop fail, and the empty
    // file counts as a stored file like the others.
    EXPECT_EQ(r.storedFiles, (std::vector<std::string>{a, photo, empty}));
    // Names go into the addresses as they are: the space and the Japanese characters are not
    // percent-encoded.
    EXPECT_EQ(r.addressText, "https://example.jp/a.txt\r\nhttps://example.jp/写真 1.png\r\n"
                             "https://example.jp/empty.txt\r\n");
    EXPECT_EQ(ReadFile(server.Root() + "/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(server.Root() + "/写真 1.png"), test::PatternBytes(1 << 20, 7));
    EXPECT_EQ(ReadFile(server.Root() + "/empty.txt"), "");
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/folder"));
    // One connection serves all three files; a connection per file would give more than one pair
    // of true and false.
    EXPECT_EQ(connected, (std::vector<bool>{true, false}));
    EXPECT_FALSE(m_clients.Connected());
}

TEST_F(UploadJobSftpTest, KeyFileLoginIntoAFolderAfterAPlainFtpDrop)
{
    // The same clients carry an FTP account's drop and then an SFTP account's.
    test::VsftpdServer ftp;
    test::PutInEffect(m_state, ftp.Host(), ftp.User(), ftp.Password(), true, false, ".", "http://ftp/");
    const std::string a = File("a.txt", "over ftp");
    const UploadResult overFtp = Drop({a});
    ASSERT_TRUE(overFtp.ok) << overFtp.message;
    EXPECT_EQ(ReadFile(ftp.Root() + "/a.txt"), "over ftp");

    test::OpenSshServer sshd;
    // The folder has to be there beforehand, as a drop does not create the account's folder.
    std::filesystem::create_directories(sshd.Root() + "/www");
    // The password is left empty, so the key file is the one way to log in.
    PutSftpInEffect(m_state, {sshd.Host(), sshd.User(), "", "www", "https://x/", sshd.ClientKey().privateKey,
                              sshd.HostKey().fingerprint});
    const std::string b = File("b c.txt", "over ssh");
    const UploadResult r = Drop({b});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ReadFile(sshd.Root() + "/www/b c.txt"), "over ssh");
    EXPECT_EQ(r.addressText, "https://x/b c.txt\r\n");
}

TEST_F(UploadJobSftpTest, AFolderTheServerDoesNotHaveStoresNothing)
{
    test::AsyncSshServer server;
    PutSftpInEffect(m_state, For(server, "no/such"));
    const UploadResult r = Drop({File("a.txt", "a")});
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.message, HasSubstr("no/such"));
    EXPECT_TRUE(r.storedFiles.empty());
    EXPECT_TRUE(r.addressText.empty());
    // Neither the missing folder nor the file may appear, not even in the login folder as a second
    // choice.
    EXPECT_TRUE(std::filesystem::is_empty(server.Root()));
    EXPECT_FALSE(m_clients.Connected());
}

TEST_F(UploadJobSftpTest, WrongPasswordFailsWithoutAHostKeyQuestion)
{
    test::AsyncSshServer server;
    SftpAccount account = For(server);
    account.password = "not it";
    PutSftpInEffect(m_state, account);
    const UploadResult r = Drop({File("a.txt", "a")});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.empty());
    EXPECT_THAT(r.message, testing::Not(HasSubstr("not it")));
    // The host key was right, so the result must not carry one; a set hostKey is how a drop asks
    // about the server's key.
    EXPECT_FALSE(r.hostKey);
    EXPECT_TRUE(std::filesystem::is_empty(server.Root()));
}

// A refused login reads the same whatever the protocol: the account, the server, the reason.
TEST_F(UploadJobSftpTest, ARefusedLoginNamesTheAccountAndTheServerAlikeForFtpAndSftp)
{
    const std::string file = File("a.txt", "a");
    struct Case {
        const char* what;
        std::function<std::string(AccountInEffect&)> refuse; // puts the account in effect, gives its host
        const char* reason;
    };
    test::PyftpdServer ftp;
    test::AsyncSshServer ssh;
    const Case cases[] = {
        {"ftp",
         [&](AccountInEffect& state) {
             // The FTP account gets the name "ssh site" as well, so one expected sentence fits
             // both protocols.
             test::PutInEffect(state, ftp.Host(), ftp.User(), "not it", true, false, ".", "http://f/", "ssh site");
             return ftp.Host();
         },
         "530 "},
        {"sftp",
         [&](AccountInEffect& state) {
             SftpAccount account = For(ssh);
             account.password = "not it";
             PutSftpInEffect(state, account);
             return ssh.Host();
         },
         "認証に失敗しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string host = c.refuse(m_state);
        const UploadResult r = Drop({file});
        EXPECT_FALSE(r.ok);
        // rfind with position 0 matches at the start of the message alone. The text is fixed up to
        // the beginning of the reason, and what the server adds after it is left open.
        EXPECT_EQ(
            r.message.rfind("アカウント「ssh site」でサーバー " + host + " にログインできませんでした: " + c.reason, 0),
            0u)
            << r.message;
        EXPECT_THAT(r.message, testing::Not(HasSubstr("not it")));
    }
}

TEST_F(UploadJobSftpTest, UnknownAndChangedHostKeysAskAndStoreNothing)
{
    test::AsyncSshServer server;
    const std::string other = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    struct Case {
        std::string stored;
        HostKeyError::Kind kind;
    };
    // No stored key makes the server's key Unknown; a stored key that differs from the one
    // presented makes it Changed. The login would be correct in both, so the key is what stops the
    // drop.
    for (const Case& c : {Case{"", HostKeyError::Kind::Unknown}, Case{other, HostKeyError::Kind::Changed}}) {
        SCOPED_TRACE(c.stored);
        SftpAccount account = For(server);
        account.hostKey = c.stored;
        PutSftpInEffect(m_state, account);
        const UploadResult r = Drop({File("a.txt", "a")});
        EXPECT_FALSE(r.ok);
        // ASSERT, because the lines below read through hostKey.
        ASSERT_TRUE(r.hostKey);
        EXPECT_EQ(r.hostKey->kind, c.kind);
        EXPECT_EQ(r.hostKey->account, "ssh site");
        EXPECT_EQ(r.hostKey->host, server.Host());
        EXPECT_EQ(r.hostKey->presented.fingerprint, server.HostKey().fingerprint);
        EXPECT_EQ(r.hostKey->presented.type, server.HostKey().type);
        EXPECT_EQ(r.hostKey->stored, c.stored);
        EXPECT_THAT(r.message, HasSubstr(server.HostKey().fingerprint));
        EXPECT_TRUE(std::filesystem::is_empty(server.Root()));
        EXPECT_FALSE(m_clients.Connected());
    }
}

TEST_F(UploadJobSftpTest, ServerKilledMidFileKeepsEarlierFilesAndTheNextDropWorks)
{
    auto server = std::make_unique<test::AsyncSshServer>();
    PutSftpInEffect(m_state, For(*server));
    const std::string first = File("first.txt", "first");
    // 64 << 20 is 67108864 bytes, so the transfer is far from done when the server is killed.
    const std::string big = File("big.bin", test::PatternBytes(64 << 20, 3));
    const std::string last = File("last.txt", "last");
    bool killed = false;
    const UploadResult r =
        UploadJob(m_clients, m_state).Run({first, big, last}, [&](std::uint64_t sent, std::uint64_t) {
            // The kill waits for more than 2 << 20 = 2097152 bytes. The first file has 5 bytes and
            // cannot reach that, so the cut falls inside big.bin. The flag keeps later progress
            // calls from killing again.
            if (!killed && sent > (2 << 20)) {
                server->Kill();
                killed = true;
            }
        });
    // If the transfer ended without the kill, the checks below would prove nothing.
    ASSERT_TRUE(killed);
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.message, HasSubstr(server->Host()));
    // big.bin was cut and last.txt comes after it, so neither may be reported.
    EXPECT_EQ(r.storedFiles, std::vector<std::string>{first});
    EXPECT_EQ(r.addressText, "https://example.jp/first.txt\r\n");
    EXPECT_FALSE(m_clients.Connected());

    server = std::make_unique<test::AsyncSshServer>();
    // The new server has its own host and key, so the account is put in effect again from it.
    PutSftpInEffect(m_state, For(*server));
    const UploadResult next = Drop({last});
    ASSERT_TRUE(next.ok) << next.message;
    EXPECT_EQ(ReadFile(server->Root() + "/last.txt"), "last");
}

TEST_F(UploadJobSftpTest, AStalledServerEndsTheDropAtItsTimeLimit)
{
    test::AsyncSshServer server;
    PutSftpInEffect(m_state, For(server));
    m_clients.sftp().SetLimits({std::chrono::milliseconds(20000), std::chrono::milliseconds(1500)});
    const std::string big = File("big.bin", test::PatternBytes(64 << 20, 4));
    bool stopped = false;
    // The limit alone: the tries after a lost connection have tests of their own.
    UploadJob job(m_clients, m_state);
    // Without retries one expired limit ends the drop, and its message is the one tested.
    job.SetRetry({0, {}});
    const UploadResult r = job.Run({big}, [&](std::uint64_t sent, std::uint64_t) {
        // SIGSTOP freezes the server but leaves its connection open, so the client sees silence
        // and not a lost connection. The 1500 ms limit is what has to end the wait.
        if (!stopped && sent > (1 << 20)) {
            ::kill(server.Pid(), SIGSTOP);
            stopped = true;
        }
    });
    ::kill(server.Pid(), SIGCONT);
    // The server was woken before this check, since a failed ASSERT returns at once and would
    // leave a frozen process to shut down.
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.message, HasSubstr("時間切れ"));
    EXPECT_TRUE(r.storedFiles.empty());
    EXPECT_FALSE(m_clients.Connected());
}

} // namespace
} // namespace velmora

// The SFTP client against real servers started on loopback: OpenSSH's sshd (key authentication,
// ssh-agent) and asyncssh (password authentication), including host key decisions, refusals,
// a server that dies, stalls, trickles its replies or floods standard error, the goodbye the
// server hears, and a disconnect from another thread.
#include "net/ssh/SftpClient.h"
#include "platform/Error.h"
#include "support/SshServers.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora {
namespace {

using testing::HasSubstr;

// Keeps a variable out of the environment for the life of the object.
class ScopedUnset {
public:
    // The name is kept as a pointer, so it must outlive the object; the callers pass string
    // literals.
    explicit ScopedUnset(const char* name) : m_name(name)
    {
        // The value is copied before unsetenv, because the pointer from getenv need not stay valid
        // afterwards. m_had tells a variable set to an empty string from one that was not set.
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        ::unsetenv(name);
    }
    ~ScopedUnset()
    {
        // A variable that was absent at construction is not created here.
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// A server that takes connections and never says a word.
class SilentListener {
public:
    // Nothing ever calls accept: the kernel completes the TCP handshake for connections in the
    // listen queue, so a client connects at once and then waits for a greeting that never comes.
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroing the address leaves the port at 0, which makes the kernel choose a free one.
        // getsockname then writes the chosen port back into the same structure for Host() to
        // report.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("listener");
        m_host = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    }
    ~SilentListener() { ::close(m_fd); }
    std::string Host() const { return m_host; }

private:
    int m_fd = -1;
    std::string m_host;
};

// Returns the message of a thrown Error, or an empty string when f finishes normally, so an empty
// result means success. Exceptions of unrelated types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

bool FolderEmpty(const std::string& path) { return std::filesystem::is_empty(path); }

// The count includes the descriptor that the directory iteration itself holds open. It is there in
// both counts of a comparison, so it cancels out.
std::size_t OpenDescriptors()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

enum class Kind { OpenSshKeyFile, AsyncSshPassword };

struct ServerCase {
    const char* name;
    Kind kind;
};

// One server of either kind, and a client set up to log in to it.
class AnyServer {
public:
    // Exactly one of the two pointers is set, and the other methods test m_openssh to find out
    // which.
    explicit AnyServer(Kind kind)
    {
        if (kind == Kind::OpenSshKeyFile)
            m_openssh = std::make_unique<test::OpenSshServer>();
        else
            m_asyncssh = std::make_unique<test::AsyncSshServer>();
    }
    std::string Root() const { return m_openssh ? m_openssh->Root() : m_asyncssh->Root(); }
    // The server's real fingerprint is stored in the client in both branches, because Connect
    // refuses a host key it has not been told to trust.
    void Configure(SftpClient& client) const
    {
        if (m_openssh) {
            client.SetHost(m_openssh->Host());
            client.SetUser(m_openssh->User());
            client.SetKeyFile(m_openssh->ClientKey().privateKey);
            client.SetHostKey(m_openssh->HostKey().fingerprint);
        } else {
            client.SetHost(m_asyncssh->Host());
            client.SetUser(m_asyncssh->User());
            client.SetPassword(m_asyncssh->Password());
            client.SetHostKey(m_asyncssh->HostKey().fingerprint);
        }
    }

private:
    std::unique_ptr<test::OpenSshServer> m_openssh;
    std::unique_ptr<test::AsyncSshServer> m_asyncssh;
};

class SftpClientBothServers : public testing::TestWithParam<ServerCase> {
protected:
    // Without this, an agent running on the developer's machine could offer its own keys and
    // change how the login goes. It is declared before m_server, so the variable is already gone
    // when the server starts.
    ScopedUnset m_noAgent{"SSH_AUTH_SOCK"};
    test::TempDir m_local;
    AnyServer m_server{GetParam().kind};
};

TEST_P(SftpClientBothServers, FilesArriveByteIdenticalInTheLoginFolder)
{
    struct LocalFile {
        std::string name;
        std::string bytes;
    };
    // The large file is 5 MiB + 7 bytes, so its last block is a short one for any power-of-two
    // block size of 8 or more.
    const std::vector<LocalFile> files = {
        {"empty.bin", ""},
        {"one.bin", "x"},
        {"mebi.bin", test::PatternBytes(1 << 20, 21)},
        // Larger than any buffer on the way: a block, the blocks in flight, the server's window.
        {"large.bin", test::PatternBytes((5 << 20) + 7, 22)},
        {"name with spaces.txt", "spaces\r\n"},
        {"日本語のファイル名.txt", "にほんご"},
    };
    SftpClient client;
    m_server.Configure(client);
    client.Connect();
    ASSERT_TRUE(client.Connected());
    client.ChangeDir(""); // the login folder
    for (const LocalFile& f : files) {
        const std::string path = m_local / f.name;
        test::WriteFile(path, f.bytes);
        // The counters start at 1 so that the empty file proves something: its checks for 0 pass
        // only if the callback ran and reported 0 of 0.
        std::uint64_t lastSent = 1, lastTotal = 1, calls = 0;
        client.Put(path, {}, [&](std::uint64_t sent, std::uint64_t total) {
            EXPECT_LE(sent, total);
            lastSent = sent;
            lastTotal = total;
            ++calls;
        });
        EXPECT_EQ(lastSent, f.bytes.size()) << f.name;
        EXPECT_EQ(lastTotal, f.bytes.size()) << f.name;
        // mebi.bin is exactly 1 MiB and does not pass the comparison, so the check applies to
        // large.bin alone.
        if (f.bytes.size() > (1 << 20)) {
            EXPECT_GT(calls, 10u) << "progress per block, not per file";
        }
    }
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    // The comparison happens after Disconnect and against the server's own folder, so it sees what
    // was really stored, not what the client reported.
    for (const LocalFile& f : files)
        EXPECT_TRUE(test::ReadFile(m_server.Root() + "/" + f.name) == f.bytes) << f.name;
}

// A 5-byte file follows one of 300000 bytes under the same name, so leftovers of the first would
// show. Both sessions use one client object.
TEST_P(SftpClientBothServers, StoreReplacesAFileAndASecondSessionWorks)
{
    const std::string path = m_local / "page.html";
    SftpClient client;
    m_server.Configure(client);
    // Counted after the server has started and before the first connection, so a socket left open
    // by either session shows up as a difference at the end.
    const std::size_t descriptors = OpenDescriptors();
    for (const std::string& content : {test::PatternBytes(300000, 5), std::string("short")}) {
        test::WriteFile(path, content);
        client.Connect();
        client.ChangeDir("");
        client.Put(path);
        client.Disconnect();
        EXPECT_EQ(test::ReadFile(m_server.Root() + "/page.html"), content);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors) << "every connection's socket closed";
}

// The steps build on each other: the session moves into "www/日本", stores a file there under
// another name, survives a refused change, and then resolves "plain-file" against the folder it is
// still in.
TEST_P(SftpClientBothServers, FoldersRelativeToTheLoginFolderAndAMissingOne)
{
    std::filesystem::create_directories(m_server.Root() + "/www/日本");
    const std::string path = m_local / "index.html";
    test::WriteFile(path, "<p>");
    SftpClient client;
    m_server.Configure(client);
    client.Connect();
    client.ChangeDir("www/日本");
    // The second argument is the name on the server; the local name "index.html" is not used
    // there.
    client.Put(path, "renamed.html");
    EXPECT_EQ(test::ReadFile(m_server.Root() + "/www/日本/renamed.html"), "<p>");

    const std::string missing = ErrorOf([&] { client.ChangeDir("no-such-folder"); });
    EXPECT_THAT(missing, HasSubstr("\"no-such-folder\""));
    EXPECT_THAT(missing, HasSubstr("ありません"));
    EXPECT_TRUE(client.Connected()) << "a refusal leaves the session usable";

    // A regular file is placed where a folder is asked for, so the error must differ from the one
    // for a missing path: it says that the name is not a folder on the server.
    test::WriteFile(m_local / "afile", "x");
    std::filesystem::copy_file(m_local / "afile", m_server.Root() + "/www/日本/plain-file");
    // Relative to the folder changed to before, as FTP's CWD.
    EXPECT_THAT(ErrorOf([&] { client.ChangeDir("plain-file"); }),
                HasSubstr("\"plain-file\" はサーバー上のフォルダーではありません"));
    // The earlier refused change must not have created the folder in the server's root.
    EXPECT_FALSE(std::filesystem::exists(m_server.Root() + "/no-such-folder"));
}

INSTANTIATE_TEST_SUITE_P(Servers, SftpClientBothServers,
                         testing::Values(ServerCase{"openssh_key_file", Kind::OpenSshKeyFile},
                                         ServerCase{"asyncssh_password", Kind::AsyncSshPassword}),
                         [](const testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

// HOME points to an empty temporary folder, so the user's own keys and known_hosts play no part
// and anything written under ".ssh" can be detected. m_home must be declared before m_homeEnv,
// whose initialiser reads its path.
class SftpClientOpenSsh : public testing::Test {
protected:
    ScopedUnset m_noAgent{"SSH_AUTH_SOCK"};
    test::TempDir m_local;
    test::TempDir m_home;
    test::ScopedEnv m_homeEnv{"HOME", m_home.path()};
};

// A path that starts with a slash is taken as it stands, not appended to the login folder, so the
// file must appear directly in Root(). The error for a missing absolute path must quote it in
// full.
TEST_F(SftpClientOpenSsh, AbsoluteFolderAndAFolderOutsideTheServer)
{
    test::OpenSshServer server;
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetKeyFile(server.ClientKey().privateKey);
    client.SetHostKey(server.HostKey().fingerprint);
    client.Connect();
    client.ChangeDir(server.Root());
    test::WriteFile(m_local / "a.txt", "a");
    client.Put(m_local / "a.txt");
    EXPECT_EQ(test::ReadFile(server.Root() + "/a.txt"), "a");
    const std::string missing = server.Root() + "/gone";
    EXPECT_THAT(ErrorOf([&] { client.ChangeDir(missing); }), HasSubstr("\"" + missing + "\" がサーバーにありません"));
}

// No host key is stored before the first Connect, so the client must stop there, although the key
// file would have been accepted, and hand over what the caller needs to decide about trust.
TEST_F(SftpClientOpenSsh, UnknownHostKeyIsRefusedWithItsFacts)
{
    test::OpenSshServer server;
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetKeyFile(server.ClientKey().privateKey);
    try {
        client.Connect();
        FAIL() << "connected without a trusted host key";
    } catch (const HostKeyError& e) {
        EXPECT_EQ(e.kind(), HostKeyError::Kind::Unknown);
        EXPECT_EQ(e.presented().fingerprint, server.HostKey().fingerprint); // as ssh-keygen -l shows it
        EXPECT_EQ(e.presented().type, "ssh-ed25519");
        EXPECT_THAT(std::string(e.what()), HasSubstr(server.HostKey().fingerprint));
    }
    EXPECT_FALSE(client.Connected());
    // The presented key stays available from the client after the failed Connect, so a caller can
    // use it without keeping the exception.
    ASSERT_TRUE(client.PresentedHostKey());
    EXPECT_EQ(client.PresentedHostKey()->fingerprint, server.HostKey().fingerprint);
    EXPECT_FALSE(std::filesystem::exists(m_home / ".ssh")) << "nothing written to known_hosts";

    // Trusted once the caller stores what was presented.
    client.SetHostKey(client.PresentedHostKey()->fingerprint);
    // The same client object connects now, with nothing changed but the stored fingerprint.
    client.Connect();
    EXPECT_TRUE(client.Connected());
}

// The first field is the key type requested from the test server; the second is the SSH name that
// the client must report for it, such as "ssh-rsa" for "rsa".
struct HostKeyCase {
    const char* keygenType;
    const char* type;
};

class SftpClientHostKeyTypes : public testing::TestWithParam<HostKeyCase> {};

TEST_P(SftpClientHostKeyTypes, PresentedKeyIsWhatSshKeygenShows)
{
    // The suite does not derive from SftpClientOpenSsh, so it has to remove the agent variable
    // itself.
    ScopedUnset noAgent("SSH_AUTH_SOCK");
    test::OpenSshServer server(false, GetParam().keygenType);
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetKeyFile(server.ClientKey().privateKey);
    client.SetHostKey(server.HostKey().fingerprint);
    client.Connect();
    ASSERT_TRUE(client.PresentedHostKey());
    EXPECT_EQ(client.PresentedHostKey()->type, GetParam().type);
    EXPECT_EQ(client.PresentedHostKey()->type, server.HostKey().type); // the .pub file's first word
    EXPECT_EQ(client.PresentedHostKey()->fingerprint, server.HostKey().fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Types, SftpClientHostKeyTypes,
                         testing::Values(HostKeyCase{"ed25519", "ssh-ed25519"},
                                         HostKeyCase{"ecdsa", "ecdsa-sha2-nistp256"}, HostKeyCase{"rsa", "ssh-rsa"}),
                         [](const testing::TestParamInfo<HostKeyCase>& info) {
                             return std::string(info.param.keygenType);
                         });

TEST_F(SftpClientOpenSsh, ChangedHostKeyIsRefusedWithBothFingerprints)
{
    test::OpenSshServer server;
    // A real fingerprint of another key makes the stored value well formed, so the refusal comes
    // from the mismatch and not from bad syntax.
    const test::SshKey other = test::MakeSshKey(m_local / "other_host_key");
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetKeyFile(server.ClientKey().privateKey);
    client.SetHostKey(other.fingerprint);
    try {
        client.Connect();
        FAIL() << "connected to a server with another host key";
    } catch (const HostKeyError& e) {
        // A stored key that differs is reported as Changed, not Unknown. The message and the
        // exception must both give the two fingerprints, so the user can compare them.
        EXPECT_EQ(e.kind(), HostKeyError::Kind::Changed);
        EXPECT_EQ(e.stored(), other.fingerprint);
        EXPECT_EQ(e.presented().fingerprint, server.HostKey().fingerprint);
        EXPECT_THAT(std::string(e.what()), HasSubstr(other.fingerprint));
        EXPECT_THAT(std::string(e.what()), HasSubstr(server.HostKey().fingerprint));
    }
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(std::filesystem::exists(m_home / ".ssh"));
}

TEST_F(SftpClientOpenSsh, AgentKeysComeFirst)
{
    test::OpenSshServer server;
    // The agent holds the key that the server accepts, while the key file set below does not
    // exist. The login can therefore succeed only through the agent, and the missing file must not
    // stop it. Setting the variable here overrides the fixture's removal of it, and agentEnv is
    // destroyed before the agent.
    test::SshAgent agent(server.ClientKey().privateKey);
    test::ScopedEnv agentEnv("SSH_AUTH_SOCK", agent.Socket());
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetHostKey(server.HostKey().fingerprint);
    client.SetKeyFile(m_local / "no-such-key"); // never needed
    client.Connect();
    EXPECT_TRUE(client.Connected());
}

TEST_F(SftpClientOpenSsh, KeyFileWithPassphraseAndWithAWrongOne)
{
    test::OpenSshServer server;
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetHostKey(server.HostKey().fingerprint);
    client.SetKeyFile(server.PassphraseKey().privateKey);
    // With a key file set, the password field serves as the key's passphrase.
    client.SetPassword(test::OpenSshServer::Passphrase());
    client.Connect();
    EXPECT_TRUE(client.Connected());
    client.Disconnect();

    // The client has been disconnected, so the next Connect has to decrypt the key afresh. The
    // message must name the key file as unreadable without repeating the passphrase.
    client.SetPassword("wrong passphrase");
    const std::string message = ErrorOf([&] { client.Connect(); });
    EXPECT_THAT(message, HasSubstr("認証に失敗しました"));
    EXPECT_THAT(message, HasSubstr("\"" + server.PassphraseKey().privateKey + "\" を読めません"));
    EXPECT_THAT(message, testing::Not(HasSubstr("wrong passphrase")));
    EXPECT_FALSE(client.Connected());

    // A missing file has its own wording, "cannot be opened", as opposed to "cannot be read" for a
    // wrong passphrase. In the expected text the slash binds tighter than the plus signs, so the
    // path is joined first and then quoted.
    client.SetKeyFile(m_local / "missing_key");
    EXPECT_THAT(ErrorOf([&] { client.Connect(); }), HasSubstr("\"" + m_local / "missing_key" + "\" を開けません"));
}

// The login and the folder change succeed and the refusal comes at the opening of the file, so the
// error must name the file. The root must stay empty, without even a zero-length file.
TEST_F(SftpClientOpenSsh, PermissionDeniedStoresNothing)
{
    test::OpenSshServer server(/*denyOpen=*/true);
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetKeyFile(server.ClientKey().privateKey);
    client.SetHostKey(server.HostKey().fingerprint);
    client.Connect();
    client.ChangeDir("");
    test::WriteFile(m_local / "denied.txt", "no");
    const std::string message = ErrorOf([&] { client.Put(m_local / "denied.txt"); });
    EXPECT_THAT(message, HasSubstr("\"denied.txt\""));
    EXPECT_THAT(message, HasSubstr("アクセスが拒否されました"));
    EXPECT_TRUE(FolderEmpty(server.Root()));
}

TEST(SftpClientAsyncSsh, WrongPasswordIsRefusedWithoutShowingIt)
{
    ScopedUnset noAgent("SSH_AUTH_SOCK");
    test::AsyncSshServer server;
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetHostKey(server.HostKey().fingerprint);
    client.SetPassword("not the password");
    const std::string message = ErrorOf([&] { client.Connect(); });
    EXPECT_THAT(message, HasSubstr("にログインできませんでした: 認証に失敗しました (パスワード"));
    // Neither the password nor the user name may appear in the message, which still has to say
    // that the password was the method that failed.
    EXPECT_THAT(message, testing::Not(HasSubstr("not the password")));
    EXPECT_THAT(message, testing::Not(HasSubstr(server.User())));
    EXPECT_FALSE(client.Connected());
}

TEST(SftpClientAsyncSsh, AStaleAgentSocketFallsBackToThePassword)
{
    test::TempDir dir;
    // The variable names a socket that does not exist. Failing to reach the agent must count as
    // having no agent keys, not as a failed login.
    test::ScopedEnv staleAgent("SSH_AUTH_SOCK", dir / "agent-gone.sock");
    test::AsyncSshServer server;
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetHostKey(server.HostKey().fingerprint);
    client.SetPassword(server.Password());
    client.Connect();
    EXPECT_TRUE(client.Connected());
}

// The server dies from inside the progress callback, which fixes the moment: after more than 1 MiB
// has been sent and with most of the 64 MiB still to go. Put must then fail with a message naming
// the host, and the client must know that it is disconnected.
TEST(SftpClientAsyncSsh, ServerKilledInTheMiddleOfAFile)
{
    ScopedUnset noAgent("SSH_AUTH_SOCK");
    test::TempDir local;
    test::WriteFile(local / "first.txt", "first");
    test::WriteFile(local / "big.bin", test::PatternBytes(64 << 20, 3));
    auto server = std::make_unique<test::AsyncSshServer>();
    SftpClient client;
    client.SetHost(server->Host());
    client.SetUser(server->User());
    client.SetPassword(server->Password());
    client.SetHostKey(server->HostKey().fingerprint);
    client.Connect();
    client.ChangeDir("");
    client.Put(local / "first.txt");
    bool killed = false;
    const std::string message = ErrorOf([&] {
        client.Put(local / "big.bin", {}, [&](std::uint64_t sent, std::uint64_t) {
            // The callback may run again after the kill, so the flag keeps Kill to a single call.
            if (!killed && sent > (1 << 20)) {
                server->Kill();
                killed = true;
            }
        });
    });
    // If the upload had ended before the threshold, the checks below would prove nothing.
    ASSERT_TRUE(killed);
    EXPECT_THAT(message, HasSubstr(server->Host()));
    EXPECT_FALSE(client.Connected());
    // The file finished before the kill must be intact. The server object still exists at this
    // point, so its folder can be read.
    EXPECT_EQ(test::ReadFile(server->Root() + "/first.txt"), "first");

    // The same client works with the next server.
    server = std::make_unique<test::AsyncSshServer>();
    // The new server has its own port and host key, so both are set again; user and password carry
    // over from the first configuration.
    client.SetHost(server->Host());
    client.SetHostKey(server->HostKey().fingerprint);
    client.Connect();
    client.ChangeDir("");
    client.Put(local / "first.txt");
    EXPECT_EQ(test::ReadFile(server->Root() + "/first.txt"), "first");
}

TEST(SftpClientTimeLimits, ASilentServerTimesOutWhileConnecting)
{
    SilentListener silent;
    SftpClient client;
    // The first limit covers connecting and the second a wait during later operations, as the
    // trickle cases further down show by giving them different values.
    client.SetLimits({std::chrono::milliseconds(1000), std::chrono::milliseconds(1000)});
    client.SetHost(silent.Host());
    client.SetUser("nobody");
    // Counted after the listener has opened its own socket, so the second count reveals a socket
    // left behind by the failed Connect.
    const std::size_t descriptors = OpenDescriptors();
    const std::string message = ErrorOf([&] { client.Connect(); });
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_THAT(message, HasSubstr(silent.Host()));
    // 1000 ms is a whole number of seconds and is shown as "1 秒", while the 1500 ms of the next
    // test stays in milliseconds.
    EXPECT_THAT(message, HasSubstr("1 秒ありませんでした (時間切れ)"));
    EXPECT_FALSE(client.Connected());
}

TEST(SftpClientTimeLimits, AServerThatStallsInTheMiddleOfAFileTimesOut)
{
    ScopedUnset noAgent("SSH_AUTH_SOCK");
    test::TempDir local;
    test::WriteFile(local / "big.bin", test::PatternBytes(64 << 20, 4));
    test::AsyncSshServer server;
    SftpClient client;
    // The login gets a generous 20 seconds, so the 1.5-second limit for later waits is the one
    // that the stall has to hit.
    client.SetLimits({std::chrono::milliseconds(20000), std::chrono::milliseconds(1500)});
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetPassword(server.Password());
    client.SetHostKey(server.HostKey().fingerprint);
    client.Connect();
    bool stopped = false;
    const std::string message = ErrorOf([&] {
        client.Put(local / "big.bin", {}, [&](std::uint64_t sent, std::uint64_t) {
            // SIGSTOP freezes the server process, but the kernel keeps its connection open. The
            // client therefore gets no error from the socket, only silence, and nothing but its
            // own limit can end the Put.
            if (!stopped && sent > (1 << 20)) {
                ::kill(server.Pid(), SIGSTOP);
                stopped = true;
            }
        });
    });
    ::kill(server.Pid(), SIGCONT);
    // The server is resumed before the assertion, which returns from the test on failure, so a
    // stopped process is not left for the cleanup.
    ASSERT_TRUE(stopped);
    EXPECT_THAT(message, HasSubstr("1500 ミリ秒"));
    EXPECT_THAT(message, HasSubstr("時間切れ"));
    EXPECT_FALSE(client.Connected());
}

// With the default limits (minutes), only the disconnect can end these waits.
TEST(SftpClientDisconnect, FromAnotherThreadEndsARunningPut)
{
    ScopedUnset noAgent("SSH_AUTH_SOCK");
    test::TempDir local;
    test::WriteFile(local / "big.bin", test::PatternBytes(64 << 20, 6));
    test::AsyncSshServer server;
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetPassword(server.Password());
    client.SetHostKey(server.HostKey().fingerprint);
    client.Connect();
    std::promise<void> stalled;
    bool stopped = false;
    // The async policy forces a separate thread. A deferred task would not start until its future
    // was asked for, and the wait on the promise below would never end.
    auto put = std::async(std::launch::async, [&] {
        return ErrorOf([&] {
            client.Put(local / "big.bin", {}, [&](std::uint64_t sent, std::uint64_t) {
                // The flag also protects the promise: a second set_value would throw
                // std::future_error out of the callback.
                if (!stopped && sent > (1 << 20)) {
                    ::kill(server.Pid(), SIGSTOP);
                    stopped = true;
                    stalled.set_value();
                }
            });
        });
    });
    stalled.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let the Put block on the server
    const auto start = std::chrono::steady_clock::now();
    client.Disconnect();
    // The time is written to the test report as a figure to look at; no assertion depends on it.
    RecordProperty(
        "disconnect_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    // The bound of 30 seconds lies below the default limits, so a Put that ends in time was ended
    // by Disconnect and not by a time-out.
    ASSERT_EQ(put.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ::kill(server.Pid(), SIGCONT);
    // The interrupted Put must fail with a message about the disconnect, not return as if the file
    // had been stored.
    EXPECT_THAT(put.get(), HasSubstr("切断"));
    EXPECT_FALSE(client.Connected());
}

TEST(SftpClientDisconnect, FromAnotherThreadEndsAConnectToASilentServer)
{
    SilentListener silent;
    SftpClient client;
    client.SetHost(silent.Host());
    client.SetUser("nobody");
    auto connect = std::async(std::launch::async, [&] { return ErrorOf([&] { client.Connect(); }); });
    // The pause gives Connect time to get into its wait for the server's greeting, so Disconnect
    // interrupts a blocked call and not one that has yet to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    client.Disconnect();
    ASSERT_EQ(connect.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_THAT(connect.get(), HasSubstr("切断"));
    EXPECT_FALSE(client.Connected());
}

// offered is handed to the server as its list of login methods; keyFileThere chooses between the
// real key file and a path where nothing exists.
struct PassphraseCase {
    const char* name;
    const char* offered; // the login methods the server lists
    bool keyFileThere;
};

class SftpClientKeyPassphrase : public testing::TestWithParam<PassphraseCase> {};

// The account's password is its key's passphrase. Here it is also what the server would take as
// the login password, so a client that offered it would be let in.
TEST_P(SftpClientKeyPassphrase, IsNeverOfferedAsALoginPassword)
{
    ScopedUnset noAgent("SSH_AUTH_SOCK");
    test::AsyncSshServer server({"--auth", GetParam().offered});
    test::TempDir local;
    // The key is encrypted with the very string that the server takes as its password, so a wrong
    // use of it would show as a successful login.
    const test::SshKey key = test::MakeSshKey(local / "key", "ed25519", server.Password());
    const std::string keyFile = GetParam().keyFileThere ? key.privateKey : local / "moved-away";
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetHostKey(server.HostKey().fingerprint);
    client.SetKeyFile(keyFile);
    client.SetPassword(server.Password());
    const std::string message = ErrorOf([&] { client.Connect(); });
    EXPECT_FALSE(client.Connected());
    EXPECT_THAT(message, HasSubstr("にログインできませんでした"));
    EXPECT_THAT(message, HasSubstr("\"" + keyFile + "\""));
    EXPECT_THAT(message, testing::Not(HasSubstr(server.Password())));
    // A failed login alone would not prove enough. The server's own record has to be empty, which
    // shows that the secret was never sent by password or by keyboard-interactive.
    EXPECT_EQ(server.SecretsReceived(), "") << "the passphrase reached the server as a login password";
}

// The first two cases have a readable key but a server that does not list publickey, so falling
// back to the password is the temptation. The last two have no key file, once with publickey
// listed and once without.
INSTANTIATE_TEST_SUITE_P(
    Servers, SftpClientKeyPassphrase,
    testing::Values(PassphraseCase{"password_only", "password", true},
                    PassphraseCase{"keyboard_interactive_only", "keyboard-interactive", true},
                    PassphraseCase{"key_file_missing", "publickey,password,keyboard-interactive", false},
                    PassphraseCase{"key_file_missing_no_keys_taken", "password,keyboard-interactive", false}),
    [](const testing::TestParamInfo<PassphraseCase>& info) { return std::string(info.param.name); });

struct TrickleCase {
    const char* name;
    // A count written as text, because it goes straight onto the server's command line.
    const char* wholeReplies; // sent whole before the trickle starts
    // Runs the client up to and including the operation whose reply trickles; the resulting error
    // is caught outside.
    std::function<void(SftpClient&, const std::string& file)> steps;
    const char* limit; // the limit named in the message
};

class SftpClientTrickle : public testing::TestWithParam<TrickleCase> {};

// A reply arriving one byte at a time is progress of no use: the limit bounds the whole reply, so
// the operation ends with the time-out instead of succeeding many limits later.
TEST_P(SftpClientTrickle, AWholeReplyIsBoundedByTheLimit)
{
    ScopedUnset noAgent("SSH_AUTH_SOCK");
    // At 100 ms per byte, about 12 bytes arrive within 1200 ms and about 15 within 1500 ms. A
    // limit that restarted with each byte would never run out, since 100 ms is far below both.
    test::AsyncSshServer server({"--trickle-after", GetParam().wholeReplies, "--trickle-ms", "100"});
    test::TempDir local;
    test::WriteFile(local / "a.txt", test::PatternBytes(1000, 8));
    SftpClient client;
    // The two limits differ so that the number in the message shows which of them ended the
    // operation.
    client.SetLimits({std::chrono::milliseconds(1500), std::chrono::milliseconds(1200)});
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetPassword(server.Password());
    client.SetHostKey(server.HostKey().fingerprint);
    const std::string message = ErrorOf([&] { GetParam().steps(client, local / "a.txt"); });
    EXPECT_THAT(message, HasSubstr(server.Host()));
    EXPECT_THAT(message, HasSubstr(std::string(GetParam().limit) + "ありませんでした (時間切れ)"));
    EXPECT_FALSE(client.Connected());
}

// With "0" the very first SFTP reply trickles, so Connect itself runs into its 1500 ms. With "1"
// that reply arrives whole and Connect succeeds, and the next reply, to ChangeDir or to Put, runs
// into the 1200 ms.
INSTANTIATE_TEST_SUITE_P(Replies, SftpClientTrickle,
                         testing::Values(TrickleCase{"start_of_sftp", "0",
                                                     [](SftpClient& c, const std::string&) { c.Connect(); },
                                                     "1500 ミリ秒"},
                                         TrickleCase{"folder_check", "1",
                                                     [](SftpClient& c, const std::string&) {
                                                         c.Connect();
                                                         c.ChangeDir("");
                                                     },
                                                     "1200 ミリ秒"},
                                         TrickleCase{"file_store", "1",
                                                     [](SftpClient& c, const std::string& file) {
                                                         c.Connect();
                                                         c.Put(file);
                                                     },
                                                     "1200 ミリ秒"}),
                         [](const testing::TestParamInfo<TrickleCase>& info) { return std::string(info.param.name); });

// The second field of statm is the resident set in pages, hence the multiplication by the page
// size. If the file cannot be read, the result is 0.
std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Half a mebibyte on standard error before each of the ~260 replies of an 8 MiB file: the file
// goes up whole and what the server wrote there is not kept.
TEST(SftpClientAsyncSsh, StandardErrorFloodIsDroppedWhileAFileGoesUp)
{
    ScopedUnset noAgent("SSH_AUTH_SOCK");
    test::AsyncSshServer server({"--stderr-per-reply", std::to_string(512 * 1024)});
    test::TempDir local;
    // The content is built before the first memory reading, so its 8 MiB are not counted as
    // growth.
    const std::string bytes = test::PatternBytes(8 << 20, 9);
    test::WriteFile(local / "big.bin", bytes);
    SftpClient client;
    client.SetLimits({std::chrono::milliseconds(60000), std::chrono::milliseconds(20000)});
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetPassword(server.Password());
    client.SetHostKey(server.HostKey().fingerprint);
    const std::size_t before = ResidentBytes();
    // Starting the peak at the first reading means it can never be lower, so the unsigned
    // subtraction at the end cannot wrap around.
    std::size_t peak = before;
    client.Connect();
    client.ChangeDir("");
    // Memory is sampled at each progress report, which catches a build-up during the transfer that
    // might be released before Put returns. About 260 replies with 512 KiB each make some 130 MiB
    // of error output, about twice the 64 MiB allowed below.
    client.Put(local / "big.bin", {}, [&](std::uint64_t, std::uint64_t) { peak = std::max(peak, ResidentBytes()); });
    peak = std::max(peak, ResidentBytes());
    client.Disconnect();
    EXPECT_TRUE(test::ReadFile(server.Root() + "/big.bin") == bytes);
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed memory in quarantine, so there the figure says nothing.
    EXPECT_LT(peak - before, std::size_t{64} << 20) << "grew by " << ((peak - before) >> 20) << " MiB";
#endif
}

struct GoodbyeCase {
    const char* name;
    bool denyOpen; // the file is refused: the session stays sound all the same
};

class SftpClientGoodbye : public testing::TestWithParam<GoodbyeCase> {};

// sshd logs, at DEBUG2, the channel close it receives, and the client's disconnect message; a
// client that just closes the socket leaves "Connection closed by …" or "… reset …" instead.
TEST_P(SftpClientGoodbye, TheServerHearsTheChannelClosedThenTheDisconnect)
{
    ScopedUnset noAgent("SSH_AUTH_SOCK");
    // The third argument raises sshd's log level; the channel messages searched for below do not
    // appear at its default level.
    test::OpenSshServer server(GetParam().denyOpen, "ed25519", "DEBUG2");
    test::TempDir local;
    test::WriteFile(local / "a.txt", "a");
    SftpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetKeyFile(server.ClientKey().privateKey);
    client.SetHostKey(server.HostKey().fingerprint);
    client.Connect();
    client.ChangeDir("");
    const std::string refusal = ErrorOf([&] { client.Put(local / "a.txt"); });
    // Put must fail exactly when the server denies opening files, so each case really takes the
    // path it is named after.
    EXPECT_EQ(refusal.empty(), !GetParam().denyOpen) << refusal;
    client.Disconnect();

    // The end of the session is logged by sshd in its own time; the harness's probes for the
    // server's banner come before the login and are left out.
    const std::vector<std::string> ends = {"Disconnected from", "Connection closed by", "Connection reset by",
                                           "Read error from"};
    std::string log;
    // Polls for up to 1000 * 20 ms = 20 seconds. The unwanted endings stop the loop too, so a
    // wrong goodbye fails quickly and with the log at hand, not after the full wait.
    for (int i = 0; i < 1000; ++i) {
        const std::string all = server.Log();
        const std::size_t login = all.find("Accepted publickey");
        // Until the login shows up in the log, the working copy stays empty and no earlier line
        // can be mistaken for the end of the session.
        log = login == std::string::npos ? std::string() : all.substr(login);
        if (std::any_of(ends.begin(), ends.end(),
                        [&](const std::string& e) { return log.find(e) != std::string::npos; }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::size_t closed = log.find("channel 0: rcvd close");
    const std::size_t goodbye = log.find("Received disconnect from 127.0.0.1");
    ASSERT_NE(closed, std::string::npos) << log;
    ASSERT_NE(goodbye, std::string::npos) << log;
    // The order matters as well as the presence: the channel has to be closed before the
    // disconnect message ends the connection.
    EXPECT_LT(closed, goodbye);
    // The search is confined to the disconnect line itself. In the SSH protocol, reason code 11 is
    // a disconnect by the application, the ordinary way to end a session.
    EXPECT_THAT(log.substr(goodbye, log.find('\n', goodbye) - goodbye), HasSubstr(":11: "));
    EXPECT_THAT(log, testing::Not(HasSubstr("Connection closed by")));
    EXPECT_THAT(log, testing::Not(HasSubstr("Connection reset by")));
}

// Both cases expect the same goodbye, because a refused file is an answer from a working session
// and not a broken connection.
INSTANTIATE_TEST_SUITE_P(Sessions, SftpClientGoodbye,
                         testing::Values(GoodbyeCase{"after_a_stored_file", false},
                                         GoodbyeCase{"after_a_refused_file", true}),
                         [](const testing::TestParamInfo<GoodbyeCase>& info) { return std::string(info.param.name); });

TEST(HostKeyFingerprint, IsOpenSshsForm)
{
    // SHA-256 of the empty string, Base64 without padding.
    EXPECT_EQ(HostKeyFingerprint(""), "SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU");
}

// Stored text may carry spaces or a line break around it, as a pasted value often does. Base64 is
// case-sensitive, so "abcdef" is a different key from "abcDEF", and an empty stored value never
// counts as a match.
TEST(CheckHostKey, MatchesExactlyIgnoringSurroundingSpace)
{
    const HostKeyFacts facts{"ssh-ed25519", "SHA256:abcDEF"};
    EXPECT_NO_THROW(CheckHostKey(facts, " SHA256:abcDEF\n", "h"));
    EXPECT_THROW(CheckHostKey(facts, "SHA256:abcdef", "h"), HostKeyError);
    EXPECT_THROW(CheckHostKey(facts, "", "h"), HostKeyError);
}

} // namespace
} // namespace velmora

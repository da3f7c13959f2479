// The client against a scripted server: exact command sequences, and the faults that real
// servers do not produce on demand (stalls, garbage, drops, foreign addresses, split replies).
#include "net/ftp/FtpClient.h"
#include "platform/Error.h"
#include "support/FakeFtpServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::FakeFtpServer;
using test::FakeSession;

// Unusual enough that finding it in a trace line or an error message can only mean that the
// password was written there.
const std::string kPassword = "s3cret-Pa55";

// Holds the local files and the trace of one test. The trace callback keeps a pointer to the
// fixture, which holds because the clients are locals of the test bodies and end first.
class FtpClientFake : public testing::Test {
protected:
    // Call this before Connect(). It chooses passive mode, so a test for active mode has to switch
    // it off afterwards.
    void Configure(FtpClient& client, const FakeFtpServer& server)
    {
        client.SetHost(server.Host());
        client.SetUser("bob");
        client.SetPassword(kPassword);
        client.SetPassive(true);
        client.SetTrace([this](const std::string& line) { m_trace.push_back(line); });
    }

    // The file's name matters: Put() without a second argument uses it as the name on the server.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir / name;
        test::WriteFile(path, bytes);
        return path;
    }

    // Disconnect does not wait for the reply to QUIT: wait until the server has read it.
    static std::vector<std::string> CommandsAfterQuit(const FakeFtpServer& server)
    {
        // Waits 2 seconds at most. After that the commands read so far are returned, so that the
        // caller's comparison fails and shows them instead of hanging.
        for (int i = 0; i < 200; ++i) {
            auto commands = server.Commands();
            if (!commands.empty() && commands.back() == "QUIT")
                return commands;
            std::this_thread::sleep_for(10ms);
        }
        return server.Commands();
    }

    // Runs `op`, expects an Error whose message contains `part`; returns the message.
    template <typename Op> static std::string ExpectError(Op op, const std::string& part)
    {
        // Only Error is caught; an exception of another type leaves the helper and fails the test
        // in its own way.
        try {
            op();
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
            return e.what();
        }
        ADD_FAILURE() << "no error; expected one with: " << part;
        return {};
    }

    test::TempDir m_dir;
    std::vector<std::string> m_trace;
};

// Pins the whole conversation. The upload goes to a temporary name, its size is asked for, and
// only then is it renamed, so a broken transfer does not leave half a file under the final name.
TEST_F(FtpClientFake, PlainUploadSendsExactlyTheseCommands)
{
    FakeFtpServer server;
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.Connect();
    EXPECT_TRUE(client.Connected());
    client.ChangeDir("pub/files");
    client.Put(File("a b.txt", "hello"));
    client.Disconnect();
    EXPECT_FALSE(client.Connected());

    // Connecting takes the first five commands, up to TYPE I. Other tests rely on this when they
    // look at index 5 for the first command after it.
    const std::vector<std::string> expected = {"USER bob",
                                               "PASS " + kPassword,
                                               "FEAT",
                                               "OPTS UTF8 ON",
                                               "TYPE I",
                                               "CWD pub/files",
                                               "PASV",
                                               "STOR a b.txt.velmora-part",
                                               "SIZE a b.txt.velmora-part",
                                               "RNFR a b.txt.velmora-part",
                                               "RNTO a b.txt",
                                               "QUIT"};
    EXPECT_EQ(CommandsAfterQuit(server), expected);
    EXPECT_EQ(server.Stored().at("a b.txt"), "hello");
}

TEST_F(FtpClientFake, TraceMasksThePassword)
{
    FakeFtpServer server;
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.Connect();
    client.Disconnect();
    // Without this flag the test would also pass if the trace were empty or left the command out.
    bool sawPass = false;
    for (const std::string& line : m_trace) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        sawPass = sawPass || line == "> PASS ****";
    }
    EXPECT_TRUE(sawPass);
}

TEST_F(FtpClientFake, LoginRefusalCarriesTheServersWordsButNotThePassword)
{
    FakeFtpServer server;
    server.On("PASS", [](FakeSession& s, const std::string&) { s.Reply("530 Login incorrect."); });
    server.Start();
    FtpClient client;
    Configure(client, server);
    const std::string message = ExpectError([&] { client.Connect(); }, "530 Login incorrect.");
    // The message may quote the server's reply but not the command that caused it.
    EXPECT_EQ(message.find(kPassword), std::string::npos);
    EXPECT_FALSE(client.Connected());
}

TEST_F(FtpClientFake, EmptyDirectoryStillSendsCwdAndRefusalFails)
{
    FakeFtpServer server;
    server.On("CWD", [](FakeSession& s, const std::string&) { s.Reply("550 Failed to change directory."); });
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.Connect();
    ExpectError([&] { client.ChangeDir(""); }, "550 Failed to change directory.");
    EXPECT_TRUE(client.Connected()); // a refusal leaves the session usable
    client.Disconnect();
    // The empty name is sent as it is, with the blank after CWD, at index 5 right after the five
    // commands of the login.
    EXPECT_EQ(CommandsAfterQuit(server).at(5), "CWD ");
}

TEST_F(FtpClientFake, ActiveModeSendsPortAndServerConnectsBack)
{
    FakeFtpServer server;
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.SetPassive(false);
    client.Connect();
    // PatternBytes() is called again with the same arguments for the comparison below, so it has
    // to give the same bytes each time.
    client.Put(File("active.bin", test::PatternBytes(300000, 1)));
    client.Disconnect();
    const auto commands = CommandsAfterQuit(server);
    // Stops the test here if commands are missing, since the lines below index into the list.
    ASSERT_GE(commands.size(), 7u);
    // Only the address part is compared, because the port differs from run to run.
    EXPECT_EQ(commands[5].rfind("PORT 127,0,0,1,", 0), 0u) << commands[5];
    EXPECT_EQ(commands[6], "STOR active.bin.velmora-part");
    EXPECT_EQ(server.Stored().at("active.bin"), test::PatternBytes(300000, 1));
}

TEST_F(FtpClientFake, ActiveModeTakesDataConnectionsOnlyFromTheServer)
{
    FakeFtpServer server;
    std::string strangerGot;
    // The stranger connects before the server does, so a client that took the first connection
    // would send it the file. The handler checks what the server itself received and answers 451
    // if that is wrong, which makes Put() throw.
    server.On("STOR", [&](FakeSession& s, const std::string&) {
        s.Reply("150 Ok to send data.");
        strangerGot = s.ConnectToActivePortFrom("127.0.0.2"); // another host, first in line
        const std::string data = s.ReceiveData();
        s.Reply(data == "secret data" ? "226 Transfer complete." : "451 Wrong data.");
    });
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.SetPassive(false);
    client.Connect();
    client.Put(File("s.txt", "secret data"));
    client.Disconnect();
    // Read only after Put() has had its final reply, by which time the handler on the server's
    // side has set it.
    EXPECT_EQ(strangerGot, "");
}

// A server that cannot reach our data port says so on the control connection: the wait for the
// data connection ends with its words at once, not at the time limit, and the session goes on.
TEST_F(FtpClientFake, ActiveModeRefusalOnTheControlConnectionEndsTheWait)
{
    struct Case {
        const char* name;
        std::string replies; // what follows STOR instead of a data connection
        std::string expected;
    };
    // The refusal comes after the 150, together with it, or in its place. The second case matters
    // because both replies may arrive in one read, so the client must also look at what it has
    // already buffered.
    const Case cases[] = {
        {"after 150", "150 Ok to send data.\r\n", "425 Failed to establish connection."},
        {"with 150 in one piece", "150 Ok to send data.\r\n425 Failed to establish connection.\r\n",
         "425 Failed to establish connection."},
        {"without 150", "", "550 Permission denied."},
    };
    for (const Case& c : cases) {
        FakeFtpServer server;
        // Only the first STOR is refused; the second, for b.txt, is served normally to show that
        // no reply was left over.
        int stors = 0;
        server.On("STOR", [&](FakeSession& s, const std::string& arg) {
            if (stors++ == 0) {
                s.Send(c.replies);
                // The refusal is sent separately only if `replies` does not hold it already; a
                // second copy would be taken for the answer to the next command.
                if (c.replies.find(c.expected) == std::string::npos) {
                    std::this_thread::sleep_for(200ms); // the client is waiting by now
                    s.Reply(c.expected);
                }
                return;
            }
            s.Reply("150 Ok to send data.");
            // This handler takes the place of the usual one, so it has to store the data itself
            // for the check on Stored().
            server.Keep(arg, s.ReceiveData());
            s.Reply("226 Transfer complete.");
        });
        server.Start();
        FtpClient client;
        Configure(client, server);
        client.SetPassive(false);
        client.SetSafeReplace(false); // a refused STOR here is about the data connection, not the name
        // Half of this, 15 seconds, separates an error caused by the reply from one caused by the
        // limit, with plenty of room for a slow machine.
        const auto limit = 30s;
        client.SetLimits({5000ms, limit});
        client.Connect();
        const auto start = std::chrono::steady_clock::now();
        ExpectError([&] { client.Put(File("a.txt", "data")); }, c.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - start, limit / 2) << c.name;
        EXPECT_TRUE(client.Connected()) << c.name;
        client.Put(File("b.txt", "next")); // the session is still in step
        client.Disconnect();
        EXPECT_EQ(server.Stored().at("b.txt"), "next") << c.name;
    }
}

// The upload can succeed only if the client takes the port from the reply and connects to the host
// it is already talking to.
TEST_F(FtpClientFake, PassiveAddressInTheReplyIsIgnored)
{
    FakeFtpServer server;
    // Another host (here another loopback address where nothing listens) must not get our data.
    server.On("PASV", [](FakeSession& s, const std::string&) { s.ReplyPasv("127,0,0,2"); });
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.Connect();
    client.Put(File("x.txt", "data"));
    client.Disconnect();
    EXPECT_EQ(server.Stored().at("x.txt"), "data");
}

TEST_F(FtpClientFake, ServerWithoutUtf8GetsShiftJisNames)
{
    // Two ways of not offering UTF-8: a feature list without it, and a server that does not know
    // FEAT.
    for (const char* feat : {"211-Features:\r\n PASV\r\n211 End", "500 FEAT not understood."}) {
        FakeFtpServer server;
        server.On("FEAT", [feat](FakeSession& s, const std::string&) { s.Reply(feat); });
        server.Start();
        FtpClient client;
        Configure(client, server);
        client.Connect();
        client.Put(File("ソ表.txt", "sjis"));
        client.Disconnect();
        // The second byte of both characters is 0x5c, the ASCII backslash, so the name also shows
        // that the converted bytes are not treated as a path or an escape.
        EXPECT_EQ(server.Stored().count("\x83\x5c\x95\x5c.txt"), 1u) << feat;
        for (const std::string& c : CommandsAfterQuit(server))
            EXPECT_NE(c, "OPTS UTF8 ON");
    }
}

TEST_F(FtpClientFake, RefusedOptsUtf8IsNoError)
{
    FakeFtpServer server;
    // The feature list has already offered UTF-8 by then, so the client keeps to UTF-8 names
    // although the option is refused.
    server.On("OPTS", [](FakeSession& s, const std::string&) { s.Reply("501 Option not understood."); });
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.Connect();
    client.Put(File("名前.txt", "utf8"));
    client.Disconnect();
    EXPECT_EQ(server.Stored().at("名前.txt"), "utf8");
}

TEST_F(FtpClientFake, RepliesInPiecesAndMultiLineRepliesAreRead)
{
    FakeFtpServer server;
    server.SetGreeting("220-Welcome\r\n220-to the\r\n220 fake\r\n");
    server.On("USER", [](FakeSession& s, const std::string&) {
        // A reply opened by "331-" ends only at a line that starts with "331 ". The line with a
        // leading blank and the one with another code are therefore text, and taking either as the
        // end would put the replies out of step with the commands.
        s.SendInPieces("331-Hello\r\n 331 is not the end\r\n220 nor is this\r\n331 Password please.\r\n");
    });
    server.On("PASS", [](FakeSession& s, const std::string&) { s.SendInPieces("230 Logged in.\r\n", 3); });
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.Connect();
    EXPECT_TRUE(client.Connected());
    EXPECT_NE(std::find(m_trace.begin(), m_trace.end(), "< 331 Password please."), m_trace.end());
    // Two blanks: one belongs to the trace prefix and the other is the first character of the line
    // itself.
    EXPECT_NE(std::find(m_trace.begin(), m_trace.end(), "<  331 is not the end"), m_trace.end());
    client.Disconnect();
}

// One greeting that must make Connect() fail; an empty one means that the server accepts the
// connection and says nothing.
struct FaultCase {
    const char* name;
    std::string greeting;
    std::string expected; // part of the message
};

class FtpClientFaultyGreeting : public FtpClientFake, public testing::WithParamInterface<FaultCase> {};

TEST_P(FtpClientFaultyGreeting, ConnectFailsFastAndSaysWhy)
{
    FakeFtpServer server;
    server.SetGreeting(GetParam().greeting);
    server.Start();
    FtpClient client;
    Configure(client, server);
    // The second limit is kept short so that the silent cases end quickly. The 5 seconds checked
    // below leave room for a slow machine and still catch a client that hangs.
    client.SetLimits({2000ms, 500ms});
    const auto start = std::chrono::steady_clock::now();
    ExpectError([&] { client.Connect(); }, GetParam().expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(client.Connected());
}

// The first two expect the server's own line in the message, and the next two a timeout, since a
// line without its end is no reply yet. The endless line is 1 MiB without a line break and must
// end with "too long" rather than be collected further.
INSTANTIATE_TEST_SUITE_P(
    Greetings, FtpClientFaultyGreeting,
    testing::Values(FaultCase{"too_many", "421 Too many connections.\r\n", "421 Too many connections."},
                    FaultCase{"garbage", "SSH-2.0-OpenSSH_9.2\r\n", "SSH-2.0-OpenSSH_9.2"},
                    FaultCase{"silence", "", "時間切れ"}, FaultCase{"line_without_end", "220 ready", "時間切れ"},
                    FaultCase{"endless_line", "220 " + std::string(1 << 20, 'x'), "長すぎ"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(FtpClientFake, ServerClosingMidReplyIsReported)
{
    FakeFtpServer server;
    server.On("USER", [](FakeSession& s, const std::string&) {
        // Half a line and then the end of the connection: the message must say that the connection
        // was closed, not show the fragment as a reply.
        s.Send("331 Pass");
        s.Close();
    });
    server.Start();
    FtpClient client;
    Configure(client, server);
    ExpectError([&] { client.Connect(); }, "閉じ");
}

TEST_F(FtpClientFake, StallAfterStorHitsTheTimeLimit)
{
    FakeFtpServer server;
    server.On("STOR", [](FakeSession& s, const std::string&) {
        s.Reply("150 Ok to send data.");
        s.Stall();
    });
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.SetLimits({2000ms, 500ms});
    client.Connect();
    const auto start = std::chrono::steady_clock::now();
    // One byte is sent at once, so the time runs out while the client waits for the final reply.
    // The connection is given up afterwards, because a late 226 would be read as the answer to the
    // next command.
    ExpectError([&] { client.Put(File("small.txt", "x")); }, "時間切れ");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(client.Connected());
}

TEST_F(FtpClientFake, DropMidStorFailsWithTheServersReason)
{
    FakeFtpServer server;
    server.On("STOR", [](FakeSession& s, const std::string&) {
        s.Reply("150 Ok to send data.");
        s.DropDataAfter(100000);
        s.Reply("426 Failure writing network stream.");
        s.Close();
    });
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.Connect();
    // 32 MiB is far more than the 100000 bytes the server takes, so the client is still sending
    // when the data connection breaks. It must then read the control connection and report the 426
    // instead of its own send error.
    ExpectError([&] { client.Put(File("big.bin", test::PatternBytes(32 << 20, 2))); }, "426 Failure");
    EXPECT_FALSE(client.Connected());
}

TEST_F(FtpClientFake, LocalFileThatCannotBeOpenedSendsNothing)
{
    FakeFtpServer server;
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.Connect();
    const std::string missing = m_dir / "missing.txt";
    // A missing file and a folder are both refused before a transfer command goes out, with the
    // path in the message, and the session stays usable.
    ExpectError([&] { client.Put(missing); }, missing);
    ExpectError([&] { client.Put(m_dir.path()); }, m_dir.path());
    EXPECT_TRUE(client.Connected());
    client.Disconnect();
    for (const std::string& c : CommandsAfterQuit(server))
        EXPECT_NE(c.rfind("STOR", 0), 0u) << c;
}

TEST_F(FtpClientFake, NameThatWouldInjectACommandIsRefused)
{
    FakeFtpServer server;
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.Connect();
    // A line break ends an FTP command, so the rest of such a name would reach the server as a
    // command of its own. Both the remote name and the folder are refused before they are sent,
    // which is why the session remains connected.
    ExpectError([&] { client.Put(File("ok.txt", "x"), "a\r\nDELE b"); }, "改行");
    ExpectError([&] { client.ChangeDir("pub\r\nDELE b"); }, "改行");
    EXPECT_TRUE(client.Connected());
    client.Disconnect();
    for (const std::string& c : CommandsAfterQuit(server))
        EXPECT_EQ(c.find("DELE"), std::string::npos) << c;
}

// The door's close: another thread disconnects while an upload waits on the server.
TEST_F(FtpClientFake, DisconnectFromAnotherThreadEndsAStalledStorAtOnce)
{
    for (const bool stallWhileSending : {false, true}) {
        FakeFtpServer server;
        server.On("STOR", [](FakeSession& s, const std::string&) {
            s.Reply("150 Ok to send data.");
            s.Stall(); // reads neither data nor commands
        });
        server.Start();
        FtpClient client;
        Configure(client, server);
        client.Connect();
        // A big file fills the socket buffers, so the client waits while sending; a small one is
        // sent at once, so it waits for the final reply.
        const std::string path = File("f.bin", test::PatternBytes(stallWhileSending ? 64 << 20 : 10, 3));
        std::string error;
        // The exception has to be caught inside the thread, since one that left it would end the
        // process.
        std::thread worker([&] {
            try {
                client.Put(path);
            } catch (const Error& e) {
                error = e.what();
            }
        });
        // The upload must have reached STOR before the disconnect, and the pause after it lets the
        // client settle into its wait.
        while (server.Commands().empty() || server.Commands().back() != "STOR f.bin.velmora-part")
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(300ms);
        const auto start = std::chrono::steady_clock::now();
        client.Disconnect();
        // The worker writes `error`, so it may be read only after the join. The join also belongs
        // to the measured time: Put() itself has to return at once, not just Disconnect().
        worker.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << stallWhileSending;
        EXPECT_NE(error.find("切断"), std::string::npos) << error;
        EXPECT_FALSE(client.Connected());
    }
}

// Here Disconnect() runs inside Put(), on the same thread, so it must not wait for the upload to
// end. Put() then reports the disconnection as an error, as it does when another thread asks for
// it.
TEST_F(FtpClientFake, DisconnectFromTheProgressCallbackEndsTheUpload)
{
    FakeFtpServer server;
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.Connect();
    const auto start = std::chrono::steady_clock::now();
    ExpectError(
        [&] {
            // The empty second argument leaves the remote name to the client. 64 MiB keeps the
            // upload going when the first progress with sent bytes arrives.
            client.Put(File("big.bin", test::PatternBytes(64 << 20, 6)), {}, [&](std::uint64_t sent, std::uint64_t) {
                if (sent > 0)
                    client.Disconnect();
            });
        },
        "切断");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(client.Connected());
    client.Disconnect(); // and again, as the upload job always does
}

TEST_F(FtpClientFake, ConnectionRefusedNamesTheAddress)
{
    FtpClient client;
    // Nothing listens on this port, so the connection is refused by the system and no server is
    // needed.
    const int port = test::FreePort();
    client.SetHost("127.0.0.1:" + std::to_string(port));
    ExpectError([&] { client.Connect(); }, "127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(client.Connected());
}

// Adds a test authority to the fixture. It is trusted before the test body runs, so that a client
// connecting there accepts the certificates issued by it.
class FtpClientFakeTls : public FtpClientFake {
protected:
    void SetUp() override { m_ca.TrustInThisProcess(); }
    test::TestCa m_ca;
};

// AUTH comes before USER, so the name and the password already travel encrypted; PBSZ and PROT
// follow the login and protect the data connections. PASV appears although passive mode was
// switched off.
TEST_F(FtpClientFakeTls, SecureUploadSendsExactlyTheseCommandsAndResumesTheSession)
{
    FakeFtpServer server(m_ca.ServerCert(), m_ca.ServerKey());
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.SetTls(FtpClient::Tls::Explicit);
    client.SetPassive(false); // secure data connections are always passive
    client.Connect();
    client.ChangeDir("www");
    client.Put(File("one.txt", "first"));
    client.Put(File("two.bin", test::PatternBytes(1 << 20, 4)));
    client.Disconnect();

    const std::vector<std::string> expected = {"AUTH SSL",
                                               "USER bob",
                                               "PASS " + kPassword,
                                               "PBSZ 0",
                                               "PROT P",
                                               "FEAT",
                                               "OPTS UTF8 ON",
                                               "TYPE I",
                                               "CWD www",
                                               "PASV",
                                               "STOR one.txt.velmora-part",
                                               "SIZE one.txt.velmora-part",
                                               "RNFR one.txt.velmora-part",
                                               "RNTO one.txt",
                                               "PASV",
                                               "STOR two.bin.velmora-part",
                                               "SIZE two.bin.velmora-part",
                                               "RNFR two.bin.velmora-part",
                                               "RNTO two.bin",
                                               "QUIT"};
    EXPECT_EQ(CommandsAfterQuit(server), expected);
    EXPECT_EQ(server.Stored().at("one.txt"), "first");
    EXPECT_EQ(server.Stored().at("two.bin"), test::PatternBytes(1 << 20, 4));
    // Two uploads make two data connections, and each must be encrypted and resume a TLS session
    // rather than negotiate a new one.
    EXPECT_EQ(server.DataProtected(), 2);
    EXPECT_EQ(server.DataResumed(), 2);
}

// A reply that OpenSSL already holds (it came in one record with the one before) is read at
// once, not after waiting on the socket until the time limit.
TEST_F(FtpClientFakeTls, ReplyAlreadyDecryptedCostsNoWait)
{
    FakeFtpServer server(m_ca.ServerCert(), m_ca.ServerKey());
    // Both replies go out in one piece, so the second is already decrypted when the client asks
    // for it and the socket has nothing more to announce.
    server.On("PBSZ", [](FakeSession& s, const std::string&) { s.Send("200 PBSZ=0\r\n200 Protection set.\r\n"); });
    // The handler stays silent because a further reply would be taken as the answer to FEAT.
    server.On("PROT", [](FakeSession&, const std::string&) {}); // answered already
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.SetTls(FtpClient::Tls::Explicit);
    // The limit of 3 seconds lies above the 2 seconds allowed below, so a client that waited on
    // the socket until the limit would fail the check.
    client.SetLimits({5000ms, 3000ms});
    const auto start = std::chrono::steady_clock::now();
    client.Connect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    client.Disconnect();
}

TEST_F(FtpClientFakeTls, AuthTlsIsTriedWhenAuthSslIsRefused)
{
    FakeFtpServer server(m_ca.ServerCert(), m_ca.ServerKey());
    // The 234 still goes out in plain text, and only then does the server start TLS; the other
    // order would send the reply inside a handshake the client has not begun.
    server.On("AUTH", [](FakeSession& s, const std::string& arg) {
        if (arg != "TLS")
            return s.Reply("504 Unknown AUTH type.");
        s.Reply("234 Proceed with negotiation.");
        s.StartTls();
    });
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.SetTls(FtpClient::Tls::Explicit);
    client.Connect();
    client.Disconnect();
    const auto commands = CommandsAfterQuit(server);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "AUTH SSL");
    EXPECT_EQ(commands[1], "AUTH TLS");
    EXPECT_EQ(commands[2], "USER bob");
}

TEST_F(FtpClientFakeTls, RefusedAuthFailsTheConnect)
{
    FakeFtpServer server(m_ca.ServerCert(), m_ca.ServerKey());
    // Unlike the 504 in the test before, this reply does not lead to a try with AUTH TLS: the
    // single command counted below is the AUTH itself.
    server.On("AUTH", [](FakeSession& s, const std::string&) { s.Reply("431 Unable to accept security mechanism."); });
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.SetTls(FtpClient::Tls::Explicit);
    ExpectError([&] { client.Connect(); }, "431 Unable to accept security mechanism.");
    EXPECT_EQ(server.Commands().size(), 1u); // never falls back to a plain login
}

TEST_F(FtpClientFakeTls, BytesAfterTheAuthReplyAreRefused)
{
    FakeFtpServer server(m_ca.ServerCert(), m_ca.ServerKey());
    server.On("AUTH", [](FakeSession& s, const std::string&) {
        // The second line comes in plain text along with the 234. Kept in the buffer, it would
        // later pass for a reply received over TLS, so the client has to stop before the
        // handshake.
        s.Send("234 Proceed with negotiation.\r\n230 Logged in (injected).\r\n");
        s.WaitForClose();
    });
    server.Start();
    FtpClient client;
    Configure(client, server);
    client.SetTls(FtpClient::Tls::Explicit);
    ExpectError([&] { client.Connect(); }, "余分なデータ");
    // The list is read directly, without waiting for a QUIT, because the connection failed before
    // the login. No USER in it means that the password was not sent either.
    for (const std::string& c : server.Commands())
        EXPECT_NE(c.rfind("USER", 0), 0u);
}

} // namespace
} // namespace velmora

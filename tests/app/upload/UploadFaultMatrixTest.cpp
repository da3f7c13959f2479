// The upload against servers that misbehave in every way we know of, one table row each. For
// every row: the drop ends within its time limit with a message that names the cause; the client
// is disconnected; nothing is reported as uploaded that the server did not confirm, and what was
// stored before the fault stays; the password is in no message; and the next drop, with the same
// client, to a good (real) server succeeds.
//
// The faulty server is the scripted fake; the good servers are pyftpdlib, plain and with TLS.
#include "InEffect.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "net/ftp/FtpClient.h"
#include "support/FakeFtpServer.h"
#include "support/Process.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::FakeFtpServer;
using test::FakeSession;

// Distinctive enough that finding it in a message can only mean the password leaked there, not
// that the words happen to match.
const std::string kPassword = "Fault-Matrix-Pa55";

// Short limits, so a row that waits for the server ends soon.
constexpr FtpClient::Limits kLimits{3000ms, 2000ms};
// How long a row may take at most: a limit, some slack for a loaded machine and the sanitizers.
constexpr auto kMaxDuration = 12s;

// The two files of every drop: the first one small, the second large enough to be cut.
const std::string kFirstName = "first.txt";
const std::string kSecondName = "second.bin";

// Picks the certificate the fake server is built with in MakeServer. It matters to the rows with
// `secure` set; plain rows pass Good and do not negotiate TLS.
enum class Cert { Good, OtherHost, Expired, SelfSigned };

// The rows in Faults() fill these fields by position, so a new field belongs at the end, with a
// default, or the values of existing rows shift.
struct Fault {
    std::string name;
    // Also decides which good server, plain or TLS, takes the drop that follows the fault.
    bool secure = false;
    // False makes the client open the listening port and send PORT, which the rows about active
    // transfers need.
    bool passive = true;
    Cert cert = Cert::Good;
    // Changes the fake server's behaviour (nullptr: the server is not started at all).
    std::function<void(FakeFtpServer&)> script;
    // A part of the message that names the cause; empty when the drop must succeed.
    std::string cause;
    // Files the server confirmed before the fault (the drop's first files).
    int storedBefore = 0;
};

// googletest finds this by the argument's type and prints the row's name in failures instead of
// the raw bytes of the struct.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

// Runs `then` for the second file's STOR, the default behaviour for the first.
FakeFtpServer::Handler OnSecondStor(FakeFtpServer& server, std::function<void(FakeSession&)> then)
{
    // The handler outlives this call, so `then` is copied into it. The server is held by
    // reference, which works because the handler is registered on that same server.
    return [&server, then](FakeSession& s, const std::string& arg) {
        // The second file may be sent under its own name or under a temporary one ending in
        // ".velmora-part"; the fault must strike in both cases. Other names get an ordinary,
        // successful transfer.
        if (arg != kSecondName && arg != kSecondName + ".velmora-part") {
            s.Reply("150 Ok to send data.");
            const std::string data = s.ReceiveData();
            // Kept before the 226 goes out, so by the time the client counts the file as stored,
            // the test can find it in Stored().
            server.Keep(arg, data);
            s.Reply("226 Transfer complete.");
            return;
        }
        then(s);
    };
}

// Replies "421" and closes the control connection, as a server that shuts down does.
void Reply421(FakeSession& s, const std::string& = {})
{
    // The unused, defaulted second parameter lets this function serve directly as a command
    // handler and also be called with the session alone from inside another script.
    s.Reply("421 Service not available, closing control connection.");
    s.Close();
}

// Sends a byte a second for as long as the client listens.
void Dribble(FakeSession& s, const std::string& start)
{
    s.Send(start);
    // A byte a second is quicker than both limits in kLimits, so a limit that began anew with each
    // byte would not run out. The row passes if the limit spans the whole reply. The bytes run
    // from 'a' to 'z' and round again, so no line end ever completes the reply.
    for (int i = 0; !s.Stopping() && s.Open(); ++i) {
        std::this_thread::sleep_for(1s);
        s.Send(std::string(1, static_cast<char>('a' + i % 26)));
    }
}

std::vector<Fault> Faults()
{
    // googletest asks for the rows before the suite's servers and certificates exist. A row
    // therefore holds a script to run later on a server it is handed, not a server of its own.
    std::vector<Fault> rows;
    // With no script there is no fake server, and the drop goes to the port from ClosedPort().
    rows.push_back({"refused connection", false, true, Cert::Good, nullptr, "に接続できません"});
    rows.push_back({"no greeting", false, true, Cert::Good, [](FakeFtpServer& f) { f.SetGreeting(""); }, "時間切れ"});
    // The connection and the greeting succeed here, so the time limit has to hold for the login
    // replies too, not just for connecting.
    rows.push_back({"greeting then silence", false, true, Cert::Good,
                    [](FakeFtpServer& f) { f.On("USER", [](FakeSession& s, const std::string&) { s.Stall(); }); },
                    "時間切れ"});
    rows.push_back({"421 as greeting", false, true, Cert::Good,
                    [](FakeFtpServer& f) { f.SetGreeting("421 Too many users, try later.\r\n"); }, "421 Too many"});
    // 421 in answer to each command of a drop, plain and secure.
    for (const char* verb : {"USER", "PASS", "FEAT", "OPTS", "TYPE", "CWD", "PASV", "STOR"})
        rows.push_back({std::string("421 after ") + verb, false, true, Cert::Good,
                        [verb](FakeFtpServer& f) { f.On(verb, Reply421); }, "421 Service not available"});
    // These three commands belong to FTP with TLS, hence `secure`. Capturing `verb` by value is
    // enough: it points to a string literal, which outlives the loop.
    for (const char* verb : {"AUTH", "PBSZ", "PROT"})
        rows.push_back({std::string("421 after ") + verb, true, true, Cert::Good,
                        [verb](FakeFtpServer& f) { f.On(verb, Reply421); }, "421 Service not available"});
    // PORT is sent in active mode, so `passive` is false in this row.
    rows.push_back({"421 after PORT", false, false, Cert::Good, [](FakeFtpServer& f) { f.On("PORT", Reply421); },
                    "421 Service not available"});
    rows.push_back({"421 instead of 226", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        // The server has taken all the bytes of the second file, yet without a 226
                        // they are not confirmed. The file must stay out of the result, which
                        // leaves one stored file.
                        f.On("STOR", OnSecondStor(f, [](FakeSession& s) {
                                 s.Reply("150 Ok to send data.");
                                 s.ReceiveData();
                                 Reply421(s);
                             }));
                    },
                    "421 Service not available", 1});
    // A refused AUTH has to end the drop. Going on without TLS would send the password in the
    // clear, and the row would fail because the drop succeeded.
    rows.push_back({"AUTH refused", true, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("AUTH", [](FakeSession& s, const std::string&) { s.Reply("530 Not for you."); });
                    },
                    "AUTH"});
    rows.push_back({"TLS handshake garbage", true, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("AUTH", [](FakeSession& s, const std::string&) {
                            s.Reply("234 Proceed with negotiation.");
                            // After agreeing to TLS the server sends plain text where the client
                            // expects the handshake, so the failure comes from the TLS layer and
                            // not from a reply code.
                            s.Send(std::string("HTTP/1.1 400 Bad Request\r\n\r\n") + std::string(300, '\x16'));
                            s.WaitForClose();
                        });
                    },
                    "TLS"});
    // The script is empty but not nullptr, so the server does start and behaves well. The
    // certificate is the whole fault, in this row and the next two.
    rows.push_back({"certificate for another host", true, true, Cert::OtherHost, [](FakeFtpServer&) {},
                    "TLS 接続に失敗しました: 証明書が別の名前で発行されています"});
    rows.push_back({"expired certificate", true, true, Cert::Expired, [](FakeFtpServer&) {},
                    "TLS 接続に失敗しました: 証明書の有効期限が切れているか、まだ有効になっていません"});
    rows.push_back({"self-signed certificate", true, true, Cert::SelfSigned, [](FakeFtpServer&) {},
                    "TLS 接続に失敗しました: 証明書が信頼できる発行者のものではありません (自己署名など)"});
    rows.push_back({"login refused", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("PASS", [](FakeSession& s, const std::string&) { s.Reply("530 Login incorrect."); });
                    },
                    "530 Login incorrect."});
    rows.push_back({"CWD refused", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("CWD", [](FakeSession& s, const std::string&) { s.Reply("550 No such directory."); });
                    },
                    "550 No such directory."});
    // The refusal itself must reach the message. The client is not expected to change to active
    // mode by itself.
    rows.push_back({"PASV refused", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("PASV", [](FakeSession& s, const std::string&) { s.Reply("502 Not implemented."); });
                    },
                    "502 Not implemented."});
    // The address in the reply is never used: data goes to the server we talk to.
    rows.push_back(
        {"227 pointing elsewhere", false, true, Cert::Good,
         [](FakeFtpServer& f) { f.On("PASV", [](FakeSession& s, const std::string&) { s.ReplyPasv("10,255,0,1"); }); },
         ""});
    rows.push_back({"data connection never made (active)", false, false, Cert::Good,
                    [](FakeFtpServer& f) {
                        // In active mode the server makes the data connection. This one promises
                        // it with 150 and then does nothing, so the client waits on its listening
                        // socket until the limit. The first file is already hit, so none is
                        // stored.
                        f.On("STOR", [](FakeSession& s, const std::string&) {
                            s.Reply("150 Ok to send data.");
                            s.WaitForClose();
                        });
                    },
                    "データ接続"});
    rows.push_back({"drop in the middle of STOR", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("STOR", OnSecondStor(f, [](FakeSession& s) {
                                 s.Reply("150 Ok to send data.");
                                 // 64 KiB is a small part of the second file's 3 MiB, so the cut
                                 // falls while the client still has data to send.
                                 s.DropDataAfter(64 * 1024);
                                 s.Reply("426 Connection closed; transfer aborted.");
                             }));
                    },
                    "426 Connection closed", 1});
    rows.push_back({"drop in the middle of STOR (TLS)", true, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("STOR", OnSecondStor(f, [](FakeSession& s) {
                                 s.Reply("150 Ok to send data.");
                                 s.DropDataAfter(64 * 1024);
                                 s.Reply("426 Connection closed; transfer aborted.");
                             }));
                    },
                    "426 Connection closed", 1});
    // Unlike the cut transfers, all the data arrives and the connection stays open. What is
    // missing is the confirmation, so the second file is not reported and the wait ends by the
    // time limit.
    rows.push_back({"226 never sent", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("STOR", OnSecondStor(f, [](FakeSession& s) {
                                 s.Reply("150 Ok to send data.");
                                 s.ReceiveData();
                                 s.WaitForClose();
                             }));
                    },
                    "時間切れ", 1});
    rows.push_back({"452 on STOR", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        // The refusal comes in place of 150, before any data is taken; the row
                        // "552 after the data" covers the refusal that comes at the end.
                        f.On("STOR", OnSecondStor(f, [](FakeSession& s) { s.Reply("452 Insufficient storage."); }));
                    },
                    "452 Insufficient storage.", 1});
    rows.push_back({"552 after the data", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("STOR", OnSecondStor(f, [](FakeSession& s) {
                                 s.Reply("150 Ok to send data.");
                                 s.ReceiveData();
                                 s.Reply("552 Exceeded storage allocation.");
                             }));
                    },
                    "552 Exceeded storage allocation.", 1});
    rows.push_back({"reply line of 1 MiB", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("CWD", [](FakeSession& s, const std::string&) {
                            // 1 << 20 is 1048576 characters, and the line is properly ended. Its
                            // length alone has to make the client refuse it.
                            s.Send("250 " + std::string(1 << 20, 'x') + "\r\n");
                            s.WaitForClose();
                        });
                    },
                    "長すぎます"});
    rows.push_back({"reply line of 1 MiB without its end", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("CWD", [](FakeSession& s, const std::string&) {
                            // With no line end the client cannot wait for the whole line before
                            // measuring it; it has to give up while still reading. The server then
                            // waits, so it is the client that closes.
                            s.Send("250-" + std::string(1 << 20, 'x'));
                            s.WaitForClose();
                        });
                    },
                    "長すぎます"});
    rows.push_back({"reply without CR LF, then silence", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        f.On("CWD", [](FakeSession& s, const std::string&) {
                            // The text looks like a finished reply, but without a line end the
                            // client cannot know that more will not follow. It has to keep
                            // waiting, up to its limit.
                            s.Send("250 Directory changed.");
                            s.WaitForClose();
                        });
                    },
                    "時間切れ"});
    // Replies that end in LF alone are read as whole lines.
    rows.push_back({"replies ending in LF alone", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        // Send puts out the bytes just as given, so the line end here is LF with
                        // no CR before it.
                        f.On("CWD", [](FakeSession& s, const std::string&) { s.Send("250 Directory changed.\n"); });
                        f.On("TYPE", [](FakeSession& s, const std::string&) { s.Send("200 Type set to I.\n"); });
                    },
                    ""});
    rows.push_back({"greeting dribbled a byte a second", false, true, Cert::Good,
                    [](FakeFtpServer& f) {
                        // The usual greeting is turned off so that the dribbled one is the first
                        // thing the client reads. "220-" opens a reply of several lines, whose end
                        // does not come.
                        f.SetGreeting("");
                        f.OnConnect([](FakeSession& s) { Dribble(s, "220-Welcome, "); });
                    },
                    "時間切れ"});
    rows.push_back(
        {"CWD reply dribbled a byte a second", false, true, Cert::Good,
         [](FakeFtpServer& f) { f.On("CWD", [](FakeSession& s, const std::string&) { Dribble(s, "250-"); }); },
         "時間切れ"});
    return rows;
}

// A port on loopback where nothing listens.
int ClosedPort()
{
    // The address asks for port 0, which makes the kernel choose a free port; getsockname then
    // tells which. The socket is closed without ever listening, so a connection to that port is
    // refused at once.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port in the address is in network byte order and has to be turned round for use in
    // "host:port".
    return ntohs(a.sin_port);
}

// The authority and the two good servers are shared by all rows and started once. The client and
// the account state are new for each row, but the two drops inside a row share them, which is what
// shows that a fault leaves the client usable.
class UploadFaultMatrix : public testing::TestWithParam<Fault> {
protected:
    static void SetUpTestSuite()
    {
        // The order matters: the secure server needs the authority's certificate and key, and the
        // authority has to be trusted in this process before a client checks a certificate.
        s_ca = std::make_unique<test::TestCa>();
        s_ca->TrustInThisProcess();
        s_plain = std::make_unique<test::PyftpdServer>();
        s_secure = std::make_unique<test::PyftpdServer>(test::ServerTls{s_ca->ServerCert(), s_ca->ServerKey()});
    }
    static void TearDownTestSuite()
    {
        // The servers go before the authority that supplied the secure one's certificate.
        s_plain.reset();
        s_secure.reset();
        s_ca.reset();
    }

    void Activate(const std::string& host, const std::string& user, const std::string& password, bool secure,
                  bool passive, const std::string& url)
    {
        test::PutInEffect(m_state, host, user, password, passive, secure, "www", url);
    }

    std::unique_ptr<FakeFtpServer> MakeServer(Cert cert)
    {
        switch (cert) {
        case Cert::Good:
            return std::make_unique<FakeFtpServer>(s_ca->ServerCert(), s_ca->ServerKey());
        case Cert::OtherHost:
            return std::make_unique<FakeFtpServer>(s_ca->WrongNameCert(), s_ca->WrongNameKey());
        case Cert::Expired:
            return std::make_unique<FakeFtpServer>(s_ca->ExpiredCert(), s_ca->ExpiredKey());
        case Cert::SelfSigned:
            return std::make_unique<FakeFtpServer>(s_ca->UntrustedCert(), s_ca->UntrustedKey());
        }
        return nullptr;
    }

    static std::unique_ptr<test::TestCa> s_ca;
    static std::unique_ptr<test::PyftpdServer> s_plain;
    static std::unique_ptr<test::PyftpdServer> s_secure;

    test::TempDir m_local;
    AccountInEffect m_state;
    Transports m_client;
};

std::unique_ptr<test::TestCa> UploadFaultMatrix::s_ca;
std::unique_ptr<test::PyftpdServer> UploadFaultMatrix::s_plain;
std::unique_ptr<test::PyftpdServer> UploadFaultMatrix::s_secure;

TEST_P(UploadFaultMatrix, EndsInTimeSaysWhyKeepsWhatWasStoredAndTheNextDropWorks)
{
    const Fault& fault = GetParam();
    const std::string first = m_local / kFirstName;
    const std::string second = m_local / kSecondName;
    test::WriteFile(first, "the first file\n");
    // 3 << 20 is 3145728 bytes, far beyond the 64 KiB after which some rows cut the transfer.
    test::WriteFile(second, test::PatternBytes(3 << 20, 7));

    std::unique_ptr<FakeFtpServer> server;
    std::string host = "127.0.0.1:" + std::to_string(ClosedPort());
    if (fault.script) {
        server = MakeServer(fault.cert);
        // The script runs before Start(), so its handlers and greeting are in place when the first
        // client connects.
        fault.script(*server);
        server->Start();
        host = server->Host();
    }
    m_client.ftp().SetLimits(kLimits);
    Activate(host, "bob", kPassword, fault.secure, fault.passive, "http://fake/");
    UploadJob job(m_client, m_state);
    // Each row is one fault as it ends a drop; connections tried again are the resume tests' part.
    job.SetRetry({0, {}});

    const auto start = std::chrono::steady_clock::now();
    const UploadResult result = job.Run({first, second});
    const auto took = std::chrono::steady_clock::now() - start;

    // The checks from here on are EXPECT, not ASSERT, so the drop to the good server is still
    // tried when one of them fails.
    EXPECT_LT(took, kMaxDuration) << "the drop took "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_FALSE(m_client.Connected());
    EXPECT_EQ(result.message.find(kPassword), std::string::npos) << "the password is in the message";
    if (fault.cause.empty()) {
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.storedFiles, (std::vector<std::string>{first, second}));
    } else {
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.message.find(fault.cause), std::string::npos)
            << "the message does not name the cause (" << fault.cause << "): " << result.message;
        // Reported as stored: exactly the files the server confirmed, and their addresses alone.
        const std::vector<std::string> paths = {first, second};
        // The expected list is the front part of the drop: with storedBefore 1 it is {first}, with
        // 0 it is empty.
        EXPECT_EQ(result.storedFiles, std::vector<std::string>(paths.begin(), paths.begin() + fault.storedBefore));
        std::string addresses;
        for (int i = 0; i < fault.storedBefore; ++i)
            addresses += "http://fake/" + (i == 0 ? kFirstName : kSecondName) + "\r\n";
        EXPECT_EQ(result.addressText, addresses);
    }
    // `server` is null in the row for the refused connection.
    if (server && fault.storedBefore > 0) {
        EXPECT_EQ(server->Stored()[kFirstName], "the first file\n") << "the file stored before the fault is gone";
    }
    server.reset();

    // The same client, the next drop, a good server.
    const test::PyftpdServer& good = fault.secure ? *s_secure : *s_plain;
    // The good servers are shared, so an earlier row may have made this folder already;
    // create_directories accepts that.
    std::filesystem::create_directories(good.Root() + "/www");
    // TLS and the transfer mode stay as in the row, so the recovery is tried the same way the
    // fault was met.
    Activate(good.Host(), good.User(), good.Password(), fault.secure, fault.passive, "http://good/");
    const std::string third = m_local / "after.txt";
    test::WriteFile(third, "after " + fault.name);
    const UploadResult next = job.Run({third});
    EXPECT_TRUE(next.ok) << next.message;
    // after.txt is overwritten row after row on a shared server. The row's name in the contents
    // tells this drop's file from one an earlier row left there.
    EXPECT_EQ(test::ReadFile(good.Root() + "/www/after.txt"), "after " + fault.name);
    EXPECT_FALSE(m_client.Connected());
}

// googletest wants test names of letters, digits and underscores, without duplicates. "421 after
// USER" becomes "421_after_USER", so two rows whose names differ in punctuation alone would clash.
INSTANTIATE_TEST_SUITE_P(Faults, UploadFaultMatrix, testing::ValuesIn(Faults()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

} // namespace
} // namespace velmora

// The client against real servers started on loopback: vsftpd (with TLS session reuse required
// and protected data forced) and pyftpdlib, plain and TLS, passive and active, IPv4 and IPv6.
#include "net/ftp/FtpClient.h"
#include "platform/Error.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using test::ServerTls;

// PyftpdIpv6 is not a third server class: StartServer builds the same PyftpdServer for it and sets
// that constructor's second argument to true.
enum class Kind { Vsftpd, Pyftpd, PyftpdIpv6 };

struct ServerCase {
    const char* name;
    Kind kind;
    bool tls;
    bool passive;
    const char* hostName; // what the account would hold instead of the address ("" keeps it)
};

// An empty tls starts a plain server. The caller owns the result through the common base class, so
// the tests can ask for host, user, password and root without knowing which server is running.
std::unique_ptr<test::RealFtpServer> StartServer(Kind kind, std::optional<ServerTls> tls)
{
    if (kind == Kind::Vsftpd)
        return std::make_unique<test::VsftpdServer>(tls);
    return std::make_unique<test::PyftpdServer>(tls, kind == Kind::PyftpdIpv6);
}

// "127.0.0.1:2121" with the host part replaced.
std::string WithHostName(const std::string& host, const std::string& name)
{
    if (name.empty())
        return host;
    return name + host.substr(host.rfind(':'));
}

class FtpClientRealServer : public testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override
    {
        const ServerCase& c = GetParam();
        // The CA is trusted before a test body can connect. Plain cases do it too, though they
        // leave tls empty below and so start a server without a certificate.
        m_ca.TrustInThisProcess();
        std::optional<ServerTls> tls;
        if (c.tls)
            tls = ServerTls{m_ca.ServerCert(), m_ca.ServerKey()};
        m_server = StartServer(c.kind, tls);
    }

    void Configure(FtpClient& client)
    {
        const ServerCase& c = GetParam();
        client.SetHost(WithHostName(m_server->Host(), c.hostName));
        client.SetUser(m_server->User());
        client.SetPassword(m_server->Password());
        client.SetTls(c.tls ? FtpClient::Tls::Explicit : FtpClient::Tls::Off);
        client.SetPassive(c.passive);
    }

    // Members are destroyed in reverse order, so m_server goes first, while the CA that supplied
    // its certificate and key still exists.
    test::TestCa m_ca;
    test::TempDir m_local;
    std::unique_ptr<test::RealFtpServer> m_server;
};

TEST_P(FtpClientRealServer, FilesArriveByteIdentical)
{
    struct LocalFile {
        std::string name;
        std::string bytes;
    };
    // The sizes cover nothing, one byte, exactly 1 MiB and 9 MiB + 3 (9437187 bytes), which ends
    // in a partial block for any power-of-two block size above one. The "\r\n" content would come
    // out changed if the transfer converted line ends, and the last two names put spaces and UTF-8
    // on the command line.
    const std::vector<LocalFile> files = {
        {"empty.bin", ""},
        {"one.bin", "x"},
        {"mebi.bin", test::PatternBytes(1 << 20, 11)},
        // Larger than any buffer on the way: ours, OpenSSL's records, the socket buffers.
        {"large.bin", test::PatternBytes((9 << 20) + 3, 12)},
        {"name with spaces.txt", "spaces\r\n"},
        {"日本語のファイル名.txt", "にほんご"},
    };
    FtpClient client;
    Configure(client);
    client.Connect();
    ASSERT_TRUE(client.Connected());
    // The session stays in its login folder, which is where the comparison after the loop looks
    // for the files.
    client.ChangeDir(".");
    std::uint64_t lastSent = 0, lastTotal = 0;
    for (const LocalFile& f : files) {
        const std::string path = m_local / f.name;
        test::WriteFile(path, f.bytes);
        // The empty second argument leaves the remote name to the client, which is expected to use
        // the local file's own name. The callback overwrites both counters, so after Put they hold
        // the final report, which has to equal the file size.
        client.Put(path, {}, [&](std::uint64_t sent, std::uint64_t total) {
            lastSent = sent;
            lastTotal = total;
        });
        EXPECT_EQ(lastSent, f.bytes.size()) << f.name;
        EXPECT_EQ(lastTotal, f.bytes.size()) << f.name;
    }
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    // The files are read from the server's disk once the session is over. Comparing inside
    // EXPECT_TRUE keeps megabytes of binary data out of a failure message.
    for (const LocalFile& f : files)
        EXPECT_TRUE(test::ReadFile(m_server->Root() + "/" + f.name) == f.bytes) << f.name;
}

// The second content is far shorter than the first, 5 bytes after 100000, so a store that
// overwrote without truncating would leave a tail of "a" and fail. One client object runs both
// sessions, which shows that Connect works again after Disconnect.
TEST_P(FtpClientRealServer, StoreReplacesAndSecondSessionWorks)
{
    const std::string path = m_local / "page.html";
    FtpClient client;
    Configure(client);
    for (const std::string& content : {std::string(100000, 'a'), std::string("short")}) {
        test::WriteFile(path, content);
        client.Connect();
        client.Put(path);
        client.Disconnect();
        EXPECT_EQ(test::ReadFile(m_server->Root() + "/page.html"), content);
    }
}

// The vsftpd TLS pair dials the same server as "localhost" and by its address, so the certificate
// has to match both forms. The TLS cases are passive; active mode is covered by the plain ones.
// Each name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Servers, FtpClientRealServer,
                         testing::Values(ServerCase{"vsftpd_plain_passive", Kind::Vsftpd, false, true, ""},
                                         ServerCase{"vsftpd_plain_active", Kind::Vsftpd, false, false, ""},
                                         ServerCase{"vsftpd_tls_by_name", Kind::Vsftpd, true, true, "localhost"},
                                         ServerCase{"vsftpd_tls_by_address", Kind::Vsftpd, true, true, ""},
                                         ServerCase{"pyftpdlib_plain_passive", Kind::Pyftpd, false, true, ""},
                                         ServerCase{"pyftpdlib_plain_active", Kind::Pyftpd, false, false, ""},
                                         ServerCase{"pyftpdlib_tls", Kind::Pyftpd, true, true, ""},
                                         ServerCase{"pyftpdlib_ipv6_passive", Kind::PyftpdIpv6, false, true, ""},
                                         ServerCase{"pyftpdlib_ipv6_active", Kind::PyftpdIpv6, false, false, ""},
                                         ServerCase{"pyftpdlib_ipv6_tls", Kind::PyftpdIpv6, true, true, ""}),
                         [](const testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

struct BadCertCase {
    const char* name;
    bool wrongName; // else untrusted
    const char* hostName;
    // A fragment that the error message must contain; the rest of the message may vary.
    const char* expected;
};

class FtpClientBadCertificate : public testing::TestWithParam<BadCertCase> {};

TEST_P(FtpClientBadCertificate, ConnectFailsBeforeTheLogin)
{
    const BadCertCase& c = GetParam();
    test::TestCa ca;
    ca.TrustInThisProcess();
    // The CA itself is trusted, so the wrong-name certificate has to fail on its name, while the
    // other one has to fail on its issuer.
    const ServerTls tls = c.wrongName ? ServerTls{ca.WrongNameCert(), ca.WrongNameKey()}
                                      : ServerTls{ca.UntrustedCert(), ca.UntrustedKey()};
    test::VsftpdServer server(tls);
    FtpClient client;
    client.SetHost(WithHostName(server.Host(), c.hostName));
    client.SetUser(server.User());
    client.SetPassword(server.Password());
    client.SetTls(FtpClient::Tls::Explicit);
    try {
        client.Connect();
        FAIL() << "connected to a server with a bad certificate";
    } catch (const Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        // The message must show the host as it was configured: "localhost" where a name was set,
        // the bare address where hostName is empty.
        EXPECT_NE(message.find(c.hostName[0] ? c.hostName : "127.0.0.1"), std::string::npos) << message;
    }
    EXPECT_FALSE(client.Connected());
}

// A name mismatch is expected to give the same text whether the client dialled a name or an
// address.
INSTANTIATE_TEST_SUITE_P(Certificates, FtpClientBadCertificate,
                         testing::Values(BadCertCase{"untrusted", false, "localhost",
                                                     "証明書が信頼できる発行者のものではありません (自己署名など)"},
                                         BadCertCase{"wrong_name", true, "localhost",
                                                     "証明書が別の名前で発行されています"},
                                         BadCertCase{"wrong_address", true, "", "証明書が別の名前で発行されています"}),
                         [](const testing::TestParamInfo<BadCertCase>& info) { return std::string(info.param.name); });

// The message must carry the server's reply line, code included, and a refused login must leave
// the client disconnected.
TEST(FtpClientRealServerLogin, WrongPasswordIsRefusedWithTheServersWords)
{
    test::PyftpdServer server;
    FtpClient client;
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetPassword("not the password");
    try {
        client.Connect();
        FAIL() << "logged in with a wrong password";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("530 Authentication failed."), std::string::npos) << e.what();
    }
    EXPECT_FALSE(client.Connected());
}

} // namespace
} // namespace velmora

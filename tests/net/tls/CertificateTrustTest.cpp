// An account's own certificate decisions against real servers: a name instead of the host's
// (shared hosting), a pinned certificate (self-signed servers), on control and data connections.
#include "net/ftp/FtpClient.h"
#include "net/tls/CertificateFacts.h"
#include "platform/Error.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestCa.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace velmora {
namespace {

using test::ServerTls;

// The same values name what a server shows and what an account pins. None only makes sense as a
// pin, because Tls() would answer it with the trusted pair.
enum class Cert { Trusted, WrongName, SelfSigned, Expired, None };

struct TrustCase {
    const char* name;
    Cert shown; // what the server presents
    // The name the account expects in the certificate. Empty means it gave none, so the check is
    // against the host connected to.
    const char* tlsName;
    Cert pinned;                               // whose fingerprint the account pinned (None: no pin)
    std::optional<CertificateProblem> refused; // nothing: the upload succeeds
};

// GoogleTest finds this overload through the argument's namespace and prints the case name on a
// failure instead of the struct's raw bytes.
void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

// Holds the certificate authority shared by the test suites below. GoogleTest runs the two static
// functions once around each suite, so the authority is made anew per suite, while m_local is new
// for each test.
class TrustFixture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_ca = new test::TestCa;
        // Needed before a client connects: the "trusted" case has neither a pin nor a name and
        // passes only if this authority counts as a root.
        s_ca->TrustInThisProcess();
    }
    static void TearDownTestSuite()
    {
        delete s_ca;
        // The pointer is static and outlives the suite, so it is cleared until the next suite's
        // set-up assigns a new authority.
        s_ca = nullptr;
    }

    // Gives the certificate and key as a matching pair. The default branch serves Trusted; None
    // would end there too, which is why Pin() tests for None before calling this.
    static ServerTls Tls(Cert c)
    {
        switch (c) {
        case Cert::WrongName:
            return {s_ca->WrongNameCert(), s_ca->WrongNameKey()};
        case Cert::SelfSigned:
            return {s_ca->UntrustedCert(), s_ca->UntrustedKey()};
        case Cert::Expired:
            return {s_ca->ExpiredCert(), s_ca->ExpiredKey()};
        default:
            return {s_ca->ServerCert(), s_ca->ServerKey()};
        }
    }
    // An empty string stands for "no pin" in TlsTrust. Otherwise the result is the fingerprint of
    // the very certificate that Tls() hands to a server for the same value.
    static std::string Pin(Cert c) { return c == Cert::None ? std::string() : s_ca->Fingerprint(Tls(c).cert); }

    // Has to run before Connect(). Explicit TLS starts on the plain control connection and is then
    // upgraded; in passive mode the client opens the data connections too.
    static void Configure(FtpClient& client, const test::RealFtpServer& server, const TlsTrust& trust)
    {
        client.SetHost(server.Host());
        client.SetUser(server.User());
        client.SetPassword(server.Password());
        client.SetTls(FtpClient::Tls::Explicit);
        client.SetPassive(true);
        client.SetTrust(trust);
    }

    static test::TestCa* s_ca;
    test::TempDir m_local;
};

// A static data member that is not inline needs this one definition outside the class.
test::TestCa* TrustFixture::s_ca = nullptr;

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from TrustFixture.
class CertificateTrust : public TrustFixture, public testing::WithParamInterface<TrustCase> {};
using CertificateRefusal = TrustFixture;

// One try block spans connecting, uploading and disconnecting, so a refusal counts wherever it is
// raised. An exception of another type is not caught here and fails the test.
TEST_P(CertificateTrust, OnlyTheAccountsOwnDecisionAcceptsTheCertificate)
{
    const TrustCase& c = GetParam();
    test::VsftpdServer server(Tls(c.shown));
    FtpClient client;
    // The expected name comes first and the pinned fingerprint second. For "self_signed_pinned"
    // that is an empty name and the fingerprint of the shown certificate, so the upload succeeds.
    Configure(client, server, TlsTrust{c.tlsName, Pin(c.pinned)});
    const std::string path = m_local / "page.html";
    test::WriteFile(path, "hello");
    try {
        client.Connect();
        client.Put(path);
        client.Disconnect();
        // Reached only when nothing was thrown, so a case that names a problem fails here.
        EXPECT_FALSE(c.refused) << "accepted a certificate the account never trusted";
        EXPECT_EQ(test::ReadFile(server.Root() + "/page.html"), "hello");
    } catch (const CertificateError& e) {
        // Must stay an ASSERT: it leaves the test before the lines below dereference an empty
        // optional.
        ASSERT_TRUE(c.refused) << e.what();
        EXPECT_EQ(e.problem(), *c.refused) << e.what();
        // A refusal must not leave a half-open session behind that still counts as connected.
        EXPECT_FALSE(client.Connected());
        // The facts are those of the certificate shown, and its fingerprint is openssl's.
        EXPECT_EQ(e.facts().sha256, Pin(c.shown));
        EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
        // The reason is given in the door question's words, not in the TLS library's English.
        EXPECT_NE(std::string(e.what()).find(ProblemText(*c.refused)), std::string::npos) << e.what();
        // The problem texts are Japanese, so one of these English words in the message would mean
        // that the library's own wording had slipped in.
        for (const char* english : {"certificate", "mismatch", "self-signed", "expired"})
            EXPECT_EQ(std::string(e.what()).find(english), std::string::npos) << e.what();
        // An empty optional compares unequal to a value. For a changed pin the message has to show
        // both fingerprints, the pinned one and the one shown, so that they can be compared.
        if (c.refused == CertificateProblem::PinChanged) {
            EXPECT_EQ(e.pinned(), Pin(c.pinned));
            EXPECT_NE(std::string(e.what()).find(Pin(c.pinned)), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(Pin(c.shown)), std::string::npos) << e.what();
        }
    }
}

// A pin takes the place of the other checks in both directions. "expired_pinned" passes although
// the date has run out, and "pinned_replaced_by_a_trusted_one" fails although the chain is good.
// In "self_signed_another_pin" the expired certificate merely supplies a fingerprint that does not
// match. The case names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Decisions, CertificateTrust,
    testing::Values(TrustCase{"other_name", Cert::WrongName, "", Cert::None, CertificateProblem::OtherName},
                    TrustCase{"other_name_with_its_name", Cert::WrongName, "wrong.example", Cert::None, std::nullopt},
                    TrustCase{"other_name_with_a_wrong_name", Cert::WrongName, "other.example", Cert::None,
                              CertificateProblem::OtherName},
                    // A name narrows the name check; it never makes an untrusted chain good.
                    TrustCase{"self_signed_with_its_name", Cert::SelfSigned, "localhost", Cert::None,
                              CertificateProblem::NotTrusted},
                    TrustCase{"self_signed", Cert::SelfSigned, "", Cert::None, CertificateProblem::NotTrusted},
                    TrustCase{"self_signed_pinned", Cert::SelfSigned, "", Cert::SelfSigned, std::nullopt},
                    TrustCase{"self_signed_another_pin", Cert::SelfSigned, "", Cert::Expired,
                              CertificateProblem::PinChanged},
                    // The pinned certificate replaced by one the roots accept: still refused.
                    TrustCase{"pinned_replaced_by_a_trusted_one", Cert::Trusted, "", Cert::SelfSigned,
                              CertificateProblem::PinChanged},
                    TrustCase{"expired", Cert::Expired, "", Cert::None, CertificateProblem::Expired},
                    TrustCase{"expired_pinned", Cert::Expired, "", Cert::Expired, std::nullopt},
                    TrustCase{"trusted", Cert::Trusted, "", Cert::None, std::nullopt}),
    [](const testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.name); });

// An empty TlsTrust gives neither a name nor a pin, so the certificate for another name is refused
// and the exception can be examined.
TEST_F(CertificateRefusal, TheRefusalCarriesTheCertificatesFacts)
{
    test::VsftpdServer server(Tls(Cert::WrongName));
    FtpClient client;
    Configure(client, server, {});
    try {
        client.Connect();
        FAIL() << "connected to a server whose certificate names another host";
    } catch (const CertificateError& e) {
        const CertificateFacts& f = e.facts();
        EXPECT_EQ(f.subject, "CN=wrong");
        EXPECT_EQ(f.names, std::vector<std::string>{"wrong.example"});
        EXPECT_EQ(f.issuer, "CN=Velmora Test CA");
        // The dates depend on when the certificate was made, so only the length of the text is
        // compared with a sample of the same layout, 23 characters.
        EXPECT_EQ(f.notBefore.size(), std::string("2026-12-15 11:33:14 UTC").size()) << f.notBefore;
        // Comparing as text is enough: with fixed widths and the largest unit first, alphabetical
        // order is order in time.
        EXPECT_LT(f.notBefore, f.notAfter);
        EXPECT_EQ(e.host(), "127.0.0.1");
    }
}

TEST_F(CertificateRefusal, AnAcceptedCertificateIsReported)
{
    test::VsftpdServer server(Tls(Cert::SelfSigned));
    FtpClient client;
    Configure(client, server, TlsTrust{"", Pin(Cert::SelfSigned)});
    // Before Connect() there is no certificate to report, so the optional is empty.
    EXPECT_FALSE(client.ServerCertificate());
    client.Connect();
    // An ASSERT, because the next lines dereference the result.
    ASSERT_TRUE(client.ServerCertificate());
    EXPECT_EQ(client.ServerCertificate()->sha256, Pin(Cert::SelfSigned));
    // DNS names and IP addresses share one list, and its order counts here. The extra parentheses
    // keep the macro from splitting the braces at their commas.
    EXPECT_EQ(client.ServerCertificate()->names, (std::vector<std::string>{"localhost", "127.0.0.1", "::1"}));
}

// The data connections are checked like the control connection: a server whose data connection
// shows another certificate gets no file.
struct DataCase {
    const char* name;
    Cert control;
    Cert data;
    // Chosen so that the control connection is accepted; the data connection is then judged by the
    // same pin.
    Cert pinned;
    // Not optional as in TrustCase, since every case here ends in a refusal.
    CertificateProblem refused;
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

class DataConnectionTrust : public TrustFixture, public testing::WithParamInterface<DataCase> {};

// Connect() stands outside the try block because the control certificate has to be accepted. Only
// the upload, which opens the data connection, may be refused.
TEST_P(DataConnectionTrust, AnotherCertificateOnTheDataConnectionIsRefused)
{
    const DataCase& c = GetParam();
    ServerTls tls = Tls(c.control);
    // Only the data pair is replaced; the control connection keeps the pair from Tls(c.control).
    tls.dataCert = Tls(c.data).cert;
    tls.dataKey = Tls(c.data).key;
    test::PyftpdServer server(tls);
    FtpClient client;
    Configure(client, server, TlsTrust{"", Pin(c.pinned)});
    client.Connect();
    const std::string path = m_local / "secret.txt";
    test::WriteFile(path, "not for anyone else");
    try {
        client.Put(path);
        FAIL() << "sent data over a connection with another certificate";
    } catch (const CertificateError& e) {
        EXPECT_EQ(e.problem(), c.refused) << e.what();
        EXPECT_EQ(e.facts().sha256, Pin(c.data));
    }
    // Only the data connection was refused. Disconnect() must still work afterwards, as an
    // exception from it would fail the test.
    client.Disconnect();
    const std::string stored = server.Root() + "/secret.txt";
    // The server may create the file on the upload command, before the data connection is secured.
    // An empty file is therefore accepted, but no content may have arrived.
    EXPECT_TRUE(!std::filesystem::exists(stored) || test::ReadFile(stored).empty());
}

// In the first case the data certificate is good by the roots but is not the pinned one, so the
// result is PinChanged. In the second there is no pin, and the name check alone refuses the data
// connection.
INSTANTIATE_TEST_SUITE_P(Data, DataConnectionTrust,
                         testing::Values(DataCase{"pinned_control_trusted_data", Cert::SelfSigned, Cert::Trusted,
                                                  Cert::SelfSigned, CertificateProblem::PinChanged},
                                         DataCase{"trusted_control_other_name_data", Cert::Trusted, Cert::WrongName,
                                                  Cert::None, CertificateProblem::OtherName}),
                         [](const testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora

// An account's certificate decisions from the command line, against real servers: `account
// check` on each kind of certificate, the command a refused upload prints (run as printed, it
// makes the next upload pass), one account's decision leaving another alone, and no option or
// environment variable that widens the check.
#include "accounts/AccountStore.h"
#include "app/commands/AccountCommand.h"
#include "app/commands/UploadCommand.h"
#include "support/Process.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestCa.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace velmora {
namespace {

using test::ReadFile;
using test::ServerTls;

// What one command left behind. The tests below read status 0 as success, 1 as a failure while
// doing the work and 2 as a usage error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Fixture that runs the account and upload commands inside the test process against an account
// store in a temporary folder. m_env is initialised from m_home.path(), so m_home has to stay
// declared before it.
class AccountTrust : public testing::Test {
protected:
    // The commands called through Account and Upload share this process, so the test CA is made
    // trusted here before any of them connects.
    void SetUp() override { m_ca.TrustInThisProcess(); }

    // The text in `in` plays standard input. The tests fill it only for --password-stdin, so a
    // password never appears among the arguments.
    static Outcome Account(const std::vector<std::string>& args, const std::string& in = "")
    {
        std::istringstream input(in);
        std::ostringstream out, err;
        const int status = RunAccountCommand(args, {input, out, err, false});
        return {status, out.str(), err.str()};
    }

    static Outcome Upload(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int status = RunUploadCommand(args, out, err, false);
        return {status, out.str(), err.str()};
    }

    // Goes through `account set` itself, so the accounts are stored as a user would store them. A
    // failed ASSERT here returns from this helper only: the test is marked as failed, but its
    // caller carries on.
    static void MakeAccount(const std::string& name, const test::RealFtpServer& server, bool secure,
                            const std::string& dir = ".")
    {
        const Outcome o =
            Account({"set", name, "--host", server.Host(), "--user", server.User(), "--password-stdin", "--dir", dir,
                     "--url", "http://x/", "--passive", secure ? "--secure" : "--no-secure"},
                    server.Password());
        ASSERT_EQ(o.status, 0) << o.err;
    }

    // The accepting command printed on standard error, as its words.
    static std::vector<std::string> PrintedCommand(const std::string& err)
    {
        // The two leading spaces belong to the search, because the command is printed as an
        // indented line. Without such a line the result is empty, so callers check the size before
        // they index it.
        const std::size_t at = err.find("  velmora account set ");
        if (at == std::string::npos)
            return {};
        // The line ends before the next newline. If there is none, npos minus `at` is still a huge
        // count, and substr cuts it at the end of the text.
        std::istringstream line(err.substr(at, err.find('\n', at) - at));
        std::vector<std::string> words;
        for (std::string word; line >> word;)
            words.push_back(word);
        // A line such as "velmora account set self --tls-pin X" has six words; dropping two leaves
        // {"set", "self", "--tls-pin", "X"}, which RunAccountCommand takes as its arguments. The
        // split is at white space only, so it suits values without spaces or quotes.
        return {words.begin() + 2, words.end()}; // after "velmora account"
    }

    // Picks the certificate and key a server presents: "wrong" for one issued to another name,
    // "self" for an untrusted one. Any other word gives the regular server certificate, so a
    // mistyped key selects that one without an error.
    ServerTls Tls(const std::string& cert) const
    {
        if (cert == "wrong")
            return {m_ca.WrongNameCert(), m_ca.WrongNameKey()};
        if (cert == "self")
            return {m_ca.UntrustedCert(), m_ca.UntrustedKey()};
        return {m_ca.ServerCert(), m_ca.ServerKey()};
    }

    test::TempDir m_home;
    test::ScopedEnv m_env{"VELMORA_HOME", m_home.path()};
    test::TempDir m_files;
    test::TestCa m_ca;
};

TEST_F(AccountTrust, CheckReportsEachStepAndThePrintedCommandAcceptsTheCertificate)
{
    // One refused certificate and the decision that accepts it. A null `expected` means the value
    // is the certificate's fingerprint, which is only known once the CA exists.
    struct Case {
        const char* cert;
        const char* option;   // what the printed command sets
        const char* expected; // its value
        const char* verify;   // the refusal's words
    };
    const Case cases[] = {
        {"wrong", "--tls-name", "wrong.example", "verify: 証明書が別の名前で発行されています\n"},
        {"self", "--tls-pin", nullptr, "verify: 証明書が信頼できる発行者のものではありません (自己署名など)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cert);
        // Each round starts its own server with the certificate under test, and the account takes
        // the same name as the case.
        test::VsftpdServer server(Tls(c.cert));
        MakeAccount(c.cert, server, true);
        const std::string fingerprint = m_ca.Fingerprint(Tls(c.cert).cert);

        const Outcome refused = Account({"check", c.cert});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.out.find("sha256: " + fingerprint + "\n"), std::string::npos) << refused.out;
        EXPECT_NE(refused.out.find(c.verify), std::string::npos) << refused.out;
        EXPECT_EQ(refused.out.find("login:"), std::string::npos) << "no login after a refused certificate";
        const std::vector<std::string> command = PrintedCommand(refused.err);
        // Has to be an ASSERT: the lines below index up to command[3], which an empty result from
        // PrintedCommand would not have.
        ASSERT_EQ(command.size(), 4u) << refused.err;
        EXPECT_EQ(command[1], c.cert);
        EXPECT_EQ(command[2], c.option);
        EXPECT_EQ(command[3], c.expected ? c.expected : fingerprint);
        // Read back before the printed command runs, since afterwards one of the two fields is
        // meant to be filled.
        EXPECT_TRUE(ReadAccount(c.cert).tlsName.empty() && ReadAccount(c.cert).tlsPin.empty())
            << "the command line accepted a certificate by itself";

        // Passes the printed words on unchanged, which shows that the advice is a complete, valid
        // command and not just similar text.
        ASSERT_EQ(Account(command).status, 0);
        const Outcome accepted = Account({"check", c.cert});
        EXPECT_EQ(accepted.status, 0) << accepted.err;
        EXPECT_NE(accepted.out.find("verify: ok\nlogin: ok\ndir: ok\n"), std::string::npos) << accepted.out;
        EXPECT_EQ(accepted.err, "");
    }
}

// Four accounts on two servers, each stopping at a different point: none for "good" and "plain",
// the folder for "nodir", the login for "badpass".
TEST_F(AccountTrust, CheckNamesTheFailingStep)
{
    test::VsftpdServer server(Tls("server"));
    test::PyftpdServer plain;
    MakeAccount("good", server, true);
    MakeAccount("nodir", server, true, "no-such-folder");
    MakeAccount("plain", plain, false);
    MakeAccount("badpass", plain, false);
    // A second `set` on an existing account replaces the password alone; the host stays, as the
    // login message expected further down shows.
    ASSERT_EQ(Account({"set", "badpass", "--password-stdin"}, "wrong").status, 0);

    const Outcome good = Account({"check", "good"});
    EXPECT_EQ(good.status, 0) << good.err;
    // rfind with position 0 can only match at the start, so this is a prefix test: the
    // certificate's details have to come before everything else.
    EXPECT_EQ(good.out.rfind("subject: CN=server\nnames: localhost, 127.0.0.1, ::1\nissuer: CN=Velmora Test CA\n", 0),
              0u)
        << good.out;
    const Outcome nodir = Account({"check", "nodir"});
    EXPECT_EQ(nodir.status, 1);
    EXPECT_NE(
        nodir.out.find(
            "login: ok\ndir: サーバーが フォルダー \"no-such-folder\" への移動 (CWD) を受け付けませんでした: 550"),
        std::string::npos)
        << nodir.out;
    // Compared as a whole: an account without TLS has no certificate to describe, so no subject or
    // verify line may appear.
    EXPECT_EQ(Account({"check", "plain"}).out, "login: ok\ndir: ok\n");
    const Outcome badpass = Account({"check", "badpass"});
    EXPECT_EQ(badpass.status, 1);
    // Also compared as a whole, which shows that no "dir:" line follows a login that failed.
    EXPECT_EQ(badpass.out, "login: アカウント「badpass」でサーバー " + plain.Host() +
                               " にログインできませんでした: 530 Authentication failed.\n");
    // A name that is not in the store is a failure (1), while leaving the name out is a usage
    // error (2).
    EXPECT_EQ(Account({"check", "nobody"}).status, 1);
    EXPECT_EQ(Account({"check"}).status, 2);
}

// Both accounts point at the same server and certificate, so only what is stored for each can make
// their uploads end differently.
TEST_F(AccountTrust, ARefusedUploadPrintsTheCommandAndOnlyThatAccountIsChanged)
{
    test::VsftpdServer server(Tls("self"));
    MakeAccount("mine", server, true);
    MakeAccount("other", server, true);
    const std::string file = m_files / "a.txt";
    test::WriteFile(file, "a");

    const Outcome refused = Upload({"--account", "mine", file});
    EXPECT_EQ(refused.status, 1);
    const std::string fingerprint = m_ca.Fingerprint(m_ca.UntrustedCert());
    EXPECT_NE(refused.err.find("証明書が信頼できる発行者のものではありません (自己署名など)"), std::string::npos)
        << refused.err;
    // The newline on either side pins the command to a line of its own, ready to be copied.
    EXPECT_NE(refused.err.find("\n  velmora account set mine --tls-pin " + fingerprint + "\n"), std::string::npos)
        << refused.err;
    ASSERT_EQ(Account(PrintedCommand(refused.err)).status, 0);

    const Outcome stored = Upload({"--account", "mine", file});
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(stored.out, "http://x/a.txt\n");
    EXPECT_EQ(Upload({"--account", "other", file}).status, 1) << "a pin for one account trusted another";
    EXPECT_TRUE(ReadAccount("other").tlsPin.empty());
}

TEST_F(AccountTrust, AChangedPinnedCertificateNamesBothFingerprints)
{
    test::VsftpdServer server(Tls("server")); // trusted by the roots, but not the pinned one
    MakeAccount("pinned", server, true);
    const std::string old = m_ca.Fingerprint(m_ca.UntrustedCert());
    // Pins a certificate the server does not present. The chain to the trusted CA would pass, so a
    // refusal shows that the pin decides once it is set.
    ASSERT_EQ(Account({"set", "pinned", "--tls-pin", old}).status, 0);
    const std::string file = m_files / "a.txt";
    test::WriteFile(file, "a");
    const Outcome o = Upload({"--account", "pinned", file});
    EXPECT_EQ(o.status, 1);
    const std::string now = m_ca.Fingerprint(m_ca.ServerCert());
    EXPECT_NE(o.err.find(old), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\n  velmora account set pinned --tls-pin " + now + "\n"), std::string::npos) << o.err;
    // The refusal has to come before any data is stored, not after.
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/a.txt"));
    EXPECT_EQ(ReadAccount("pinned").tlsPin, old) << "a changed certificate replaced the pin by itself";
}

// Whatever a user or an attacker puts into the environment or onto the command line, the real
// program still refuses a certificate the account never trusted.
TEST_F(AccountTrust, NoOptionOrEnvironmentVariableTurnsTheCheckOff)
{
    test::VsftpdServer server(Tls("self"));
    MakeAccount("s", server, true);
    const std::string file = m_files / "a.txt";
    test::WriteFile(file, "a");
    // An OpenSSL configuration whose system_default section sets the verify mode for TLS contexts
    // that do not set their own. OPENSSL_CONF below hands it to the program.
    const std::string conf = m_files / "openssl.cnf";
    test::WriteFile(conf, "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = sys\n"
                          "[sys]\nVerifyMode = Request\n");
    // Becomes the front of one shell command line without quoting, so the temporary paths must not
    // contain spaces.
    const std::string env = "env VELMORA_HOME=" + m_home.path() +
                            " VELMORA_INSECURE=1 VELMORA_TLS_VERIFY=0 VELMORA_NO_VERIFY=1 TLS_NO_VERIFY=1"
                            " SSL_NO_VERIFY=1 OPENSSL_CONF=" +
                            conf + " ";
    const std::string out = m_files / "out", err = m_files / "err";
    // VELMORA_EXECUTABLE has to be a string literal, as it is joined to the next literal before
    // `env` is added. Status 1 and not 2 matters: the command line was accepted and the
    // certificate was what failed.
    EXPECT_EQ(test::RunProgram({"/bin/sh", "-c", env + VELMORA_EXECUTABLE " upload --account s " + file}, out, err), 1)
        << ReadFile(err);
    EXPECT_NE(ReadFile(err).find("証明書が信頼できる発行者のものではありません (自己署名など)"), std::string::npos)
        << ReadFile(err);
    // The last two are options `account set` knows; `upload` has to reject them like the made-up
    // ones, with the usage status 2.
    for (const char* option : {"--insecure", "--no-verify", "-k", "--tls-name=localhost", "--tls-pin=x"})
        EXPECT_EQ(test::RunProgram({VELMORA_EXECUTABLE, "upload", option, "--account", "s", file}, out, err), 2)
            << option;
    // Checked once at the end, so it covers the shell run and the five option runs together.
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/a.txt"));
}

} // namespace
} // namespace velmora

/*
 * Checks the account subcommands from the command line down to the stored file: exit status, the
 * Japanese messages, and the account as ReadAccount gives it back. Most tests call
 * RunAccountCommand in process, with string streams and a temporary folder named by VELMORA_HOME,
 * and build up accounts over several runs. They cover option spelling, certificate pins, refused
 * input and help. Where a shell is at hand, a last test starts the built program itself. Status 1
 * stands for a request that failed, 2 for a wrong command line, which also prints the usage.
 */
#include "app/commands/AccountCommand.h"

#include "accounts/AccountStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#ifndef _WIN32
#include <sys/wait.h>
#endif

using namespace velmora;
using velmora::test::ReadFile;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;

namespace {

// Output and errors are kept apart, so a test can check that a failure prints nothing to out and
// that help prints nothing to err.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// The fixture is built anew for each test, so no account carries over. m_env reads the path of
// m_home while it is built, which fixes the order of the two members.
class AccountCommand : public ::testing::Test {
protected:
    TempDir m_home;
    ScopedEnv m_env{"VELMORA_HOME", m_home.path()};

    // Takes the words after "account", so args starts with the subcommand. The streams are new in
    // each call, but the accounts stay in m_home, so a later run sees what an earlier one stored.
    static Result Run(const std::vector<std::string>& args, const std::string& stdinText = "")
    {
        std::istringstream in(stdinText);
        std::ostringstream out, err;
        const int status = RunAccountCommand(args, {in, out, err, false});
        return {status, out.str(), err.str()};
    }
};

} // namespace

TEST_F(AccountCommand, SetListShowRemove)
{
    EXPECT_EQ(Run({"list"}).out, "");
    // Both ways of giving a value appear in one call: --dir=/www and --url followed by its word.
    ASSERT_EQ(Run({"set", "仕事", "--host", "ftp.example.jp:2121", "--user", "山田", "--password-stdin", "--dir=/www",
                   "--url", "http://example.jp/", "--passive"},
                  "open sesame\n")
                  .status,
              0);
    ASSERT_EQ(Run({"set", "b", "--secure"}).status, 0);
    // Without "--" the name would be read as an option and refused with status 2.
    ASSERT_EQ(Run({"set", "--", "-dash"}).status, 0);
    // Created as 仕事, b, -dash but listed in sorted order.
    EXPECT_EQ(Run({"list"}).out, "-dash\nb\n仕事\n");

    const ServerAccount a = ReadAccount("仕事");
    EXPECT_EQ(a.password, "open sesame") << "one line break from stdin is no part of the password";
    // The whole output is compared, so a new field in show has to be added here too. Eight stars
    // stand for a password of eleven characters, so its length does not show. Fields that were not
    // set are still listed, with an empty value.
    EXPECT_EQ(Run({"show", "仕事"}).out, "name: 仕事\nhost: ftp.example.jp:2121\nuser: 山田\npassword: ********\n"
                                         "passive: yes\nsecure: no\ndir: /www\nurl: http://example.jp/\n"
                                         "tls name: \ntls pin: \nprotocol: FTP\nkey file: \nhost key: \n"
                                         "name pattern: \nencode address: no\n");
    EXPECT_NE(Run({"show", "--show-password", "仕事"}).out.find("password: open sesame\n"), std::string::npos);
    // An unset password shows as nothing instead of stars, so the two states can be told apart.
    EXPECT_NE(Run({"show", "b"}).out.find("password: \n"), std::string::npos) << "no password set";

    // Only the given fields change.
    ASSERT_EQ(Run({"set", "仕事", "--no-passive", "--host", "other"}).status, 0);
    const ServerAccount changed = ReadAccount("仕事");
    EXPECT_EQ(changed.host, "other");
    EXPECT_FALSE(changed.passive);
    EXPECT_EQ(changed.user, "山田");
    EXPECT_EQ(changed.password, "open sesame");
    EXPECT_EQ(changed.url, "http://example.jp/");

    // The account was saved as "b"; "B" finds it because letter case does not count in names.
    EXPECT_EQ(Run({"remove", "B"}).status, 0);
    EXPECT_EQ(Run({"list"}).out, "-dash\n仕事\n");
}

TEST_F(AccountCommand, CertificateNameAndPinAreSetShownAndCleared)
{
    // The stored form of a pin: 32 pairs of upper-case hex digits joined by colons. hexPin holds
    // the same text, because hex spells the same 32 bytes without colons.
    const std::string pin = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:"
                            "67:89";
    const std::string hex = "abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789";
    const std::string hexPin = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:"
                               "23:45:67:89";
    ASSERT_EQ(Run({"set", "s", "--host", "h", "--secure"}).status, 0);
    // Taken before any certificate option is used: --secure alone must add no TLS key to the file.
    const std::string plainFile = ReadFile(AccountFilePath("s"));
    EXPECT_EQ(plainFile.find("TLS"), std::string::npos) << "an account without decisions keeps the seven keys";

    struct Case {
        std::string given;
        std::string stored;
    };
    // The prefix may be there or not, in either letter case, and so may the colons; digits may be
    // in either case too. All of these spellings end up in the one stored form.
    const Case pins[] = {
        {pin, pin},
        {"sha256:" + pin, pin},
        {"SHA256:" + hex, hexPin},
        {hex, hexPin},
        {"ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89", pin},
    };
    for (const Case& c : pins) {
        ASSERT_EQ(Run({"set", "s", "--tls-pin", c.given}).status, 0) << c.given;
        EXPECT_EQ(ReadAccount("s").tlsPin, c.stored) << c.given;
    }
    // In order: 31 pairs, 33 pairs, 65 digits, a prefix with nothing after it, 64 characters that
    // start with two non-hex ones, a dash in place of the first colon, and a prefix followed by
    // one wrong character.
    for (const std::string& bad :
         std::vector<std::string>{pin.substr(3), pin + ":00", hex + "0", "sha256:", "zz" + hex.substr(2),
                                  pin.substr(0, 2) + "-" + pin.substr(3), std::string("SHA256:") + "x"}) {
        const Result r = Run({"set", "s", "--tls-pin", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("--tls-pin"), std::string::npos) << r.err;
        EXPECT_EQ(ReadAccount("s").tlsPin, pin) << "a refused value changed the account";
    }
    ASSERT_EQ(Run({"set", "s", "--tls-name", "sv1234.hosting.example"}).status, 0);
    const Result shown = Run({"show", "s"});
    EXPECT_NE(shown.out.find("secure: yes\n"), std::string::npos);
    EXPECT_NE(shown.out.find("tls name: sv1234.hosting.example\ntls pin: " + pin + "\n"), std::string::npos)
        << shown.out;
    // Written after the seven keys, in the stored form.
    const std::string file = ReadFile(AccountFilePath("s"));
    EXPECT_LT(file.find("url="), file.find("TLSName=sv1234.hosting.example\r\nTLSPin=" + pin + "\r\n")) << file;

    // Other changes keep them; an empty value clears one.
    ASSERT_EQ(Run({"set", "s", "--host", "h2"}).status, 0);
    EXPECT_EQ(ReadAccount("s").tlsPin, pin);
    // An empty word and an "=" with nothing after it both count as a value that is given but
    // empty. That differs from an option at the end of the line with no value, which is a usage
    // error.
    ASSERT_EQ(Run({"set", "s", "--tls-pin", "", "--tls-name="}).status, 0);
    const ServerAccount cleared = ReadAccount("s");
    EXPECT_EQ(cleared.tlsPin, "");
    EXPECT_EQ(cleared.tlsName, "");
    EXPECT_EQ(cleared.host, "h2");
}

TEST_F(AccountCommand, ErrorsAndUsage)
{
    // Cases below name this account, so it must exist for them to reach the error they are about.
    // Its host stays empty, which the last line relies on.
    ASSERT_EQ(Run({"set", "a"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err; // part of the message
    } cases[] = {
        {{}, 2, "サブコマンド"},
        {{"rename", "a"}, 2, "不明なサブコマンドです: rename"},
        {{"show"}, 2, "アカウント名を指定してください"},
        {{"show", "a", "b"}, 2, "アカウント名は一つだけ"},
        {{"show", "a", "--bogus"}, 2, "不明なオプションです: --bogus"},
        {{"list", "x"}, 2, "list にアカウント名は指定できません"},
        {{"set", "a", "--host"}, 2, "オプション --host には値が必要です"},
        {{"set", "a", "--password", "pw"}, 2, "パスワードは標準入力からだけ読み込みます (--password-stdin)"},
        {{"set", "a", "--pass", "pw"}, 2, "パスワードは標準入力からだけ"},
        {{"set", "a", "--passive=1"}, 2, "オプション --passive は値を取りません"},
        {{"list", "--show-password"}, 2, "不明なオプションです: --show-password"},
        {{"set", "a", "--password=pw"}, 2, "パスワードは標準入力からだけ"},
        {{"set", "-x"}, 2, "不明なオプションです: -x"},
        {{"show", "missing"}, 1, "アカウント「missing」はありません"},
        {{"remove", "missing"}, 1, "アカウント「missing」はありません"},
        {{"show", "../a"}, 1, "アカウント「../a」はありません"},
        {{"set", "../evil", "--host", "h"}, 1, "Server/../evil.ini に書き込めません"},
        {{"set", "a", "--host", "\xF0\x9F\x98\x80"}, 1, "「host」"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        // Names the failing case by its first two words, or "(none)" where there are no args and
        // front() would not be valid.
        const std::string what =
            c.args.empty() ? "(none)" : c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(r.status, c.status) << what;
        // rfind with position 0 looks only at the start of the text, so this asks whether the
        // message begins with the program name.
        EXPECT_EQ(r.err.rfind("velmora: ", 0), 0u) << what << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << what << ": " << r.err;
        // This runs for every case, so neither a message nor the usage text may contain "pw" for
        // any other reason.
        EXPECT_EQ(r.err.find("pw"), std::string::npos) << "a password given on the command line is repeated";
        // A usage error shows the usage after the message, in Japanese like the message.
        EXPECT_EQ(r.err.find("使い方: velmora account") != std::string::npos, c.status == 2) << what;
        EXPECT_EQ(r.out, "") << what;
    }
    // "../evil" is resolved from the Server folder, so a write that got through would have left
    // the file here.
    EXPECT_FALSE(std::filesystem::exists(m_home / "evil.ini"));
    // The refused host values must not have reached the file, not even in part.
    EXPECT_EQ(ReadAccount("a").host, "");
}

// Every way of giving an option's value means the same; "--" ends the options.
TEST_F(AccountCommand, OneConventionForOptions)
{
    // Options may stand before and after the name. Only the first "=" divides, so --url=x=y gives
    // "x=y".
    ASSERT_EQ(Run({"set", "--host", "h1", "a", "--user=u1", "--dir", "--odd", "--url=x=y"}).status, 0);
    const ServerAccount a = ReadAccount("a");
    EXPECT_EQ(a.host, "h1");
    EXPECT_EQ(a.user, "u1");
    EXPECT_EQ(a.dir, "--odd") << "the word after an option that takes a value is its value";
    EXPECT_EQ(a.url, "x=y");
    ASSERT_EQ(Run({"set", "--host=h2", "--", "--secure"}).status, 0);
    EXPECT_EQ(ReadAccount("--secure").host, "h2");
    // The word after "--" was taken as the name only and did not also switch the option on.
    EXPECT_FALSE(ReadAccount("--secure").secure);

    // Help comes before other checks: "set" without a name and "show" with an account that does
    // not exist still give status 0. Only the first list spells out its type; the element type is
    // deduced from it, as bare braces give none.
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"--help"}, {"-h"}, {"set", "--help"}, {"show", "-h", "missing"}}) {
        const Result r = Run(help);
        EXPECT_EQ(r.status, 0) << help.front();
        // Help that was asked for goes to out, while the usage after an error goes to err.
        EXPECT_EQ(r.out.rfind("使い方: velmora account list\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--password-stdin"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

#ifndef _WIN32
// The program through the shell (velmora.exe runs under Wine in tests/windows).
TEST(AccountCommandBinary, RunsOnAFreshHome)
{
    TempDir home;
    const std::string velmora = VELMORA_EXECUTABLE;
    // Runs the program in the home folder, with its streams tied to the files in, out and err
    // there. The next run overwrites them, so a check on their content belongs right after its
    // run.
    const auto run = [&](const std::string& args, const std::string& input = "") {
        velmora::test::WriteFile(home / "in", input);
        const std::string command =
            "cd " + home.path() + " && VELMORA_HOME=" + home.path() + " " + velmora + " " + args + " <in >out 2>err";
        const int status = std::system(command.c_str());
        // The exit code can be taken from the wait status only if the program ended by itself.
        // Otherwise -1 is returned, which none of the checks expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("account set office --host h --user u --password-stdin", "pw1\n"), 0) << ReadFile(home / "err");
    EXPECT_EQ(run("account list"), 0);
    EXPECT_EQ(ReadFile(home / "out"), "office\n");
    EXPECT_EQ(run("account show office"), 0);
    EXPECT_NE(ReadFile(home / "out").find("password: ********\n"), std::string::npos);
    EXPECT_EQ(run("account set office --password secret"), 2);
    EXPECT_EQ(run("account remove nobody"), 1);
    // The whole text is compared: this failure prints one line and no usage, unlike a wrong
    // command line.
    EXPECT_EQ(ReadFile(home / "err"), "velmora: アカウント「nobody」はありません\n");
    EXPECT_EQ(run("account remove office"), 0);
    EXPECT_EQ(run("account list"), 0);
    EXPECT_EQ(ReadFile(home / "out"), "");
}
#endif

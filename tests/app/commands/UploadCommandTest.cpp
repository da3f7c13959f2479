// `velmora upload`: account choice as the door makes it, addresses on stdout, exit codes, and
// the real executable storing files on vsftpd over explicit TLS with session reuse required.
#include "app/commands/UploadCommand.h"

#include "app/commands/HistoryCommand.h"

#include "accounts/AccountStore.h"
#include "app/upload/Settings.h"
#include "support/FakeFtpServer.h"
#include "support/FaultProxy.h"
#include "support/Process.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace velmora {
namespace {

using test::ReadFile;
using test::WriteFile;

// What a call inside this process leaves behind; the tests that start the real program read its
// log files instead.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class UploadCommandTest : public testing::Test {
protected:
    // Only the TLS test at the end of this fixture's first group presents a certificate from m_ca;
    // the other servers here are used without TLS.
    void SetUp() override { m_ca.TrustInThisProcess(); }

    // Writes the account straight into the store, so these tests do not depend on `velmora account
    // set`. A non-empty host replaces the server's own address when the connection has to go
    // another way: through the fault proxy, or by the name localhost for TLS.
    static void Account(const std::string& name, const test::RealFtpServer& server, bool secure, const std::string& url,
                        const std::string& host = {})
    {
        ListAccountNames(); // makes the account folder
        ServerAccount a;
        a.name = name;
        a.host = host.empty() ? server.Host() : host;
        a.user = server.User();
        a.password = server.Password();
        a.passive = true;
        a.secure = secure;
        a.dir = ".";
        a.url = url;
        WriteAccount(a);
    }

    // Returns the full path, so that a test can create a file and pass it as an argument in one
    // expression.
    std::string File(const std::string& name, const std::string& bytes)
    {
        WriteFile(m_files / name, bytes);
        return m_files / name;
    }

    // args is what would follow `velmora upload` on the command line.
    static Outcome Run(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int status = RunUploadCommand(args, out, err, false);
        return {status, out.str(), err.str()};
    }

    // m_env takes its value from m_home, so the folder has to be declared before it.
    test::TempDir m_home;
    test::ScopedEnv m_env{"VELMORA_HOME", m_home.path()};
    test::TempDir m_files;
    test::TestCa m_ca;
};

TEST_F(UploadCommandTest, ChoosesTheAccountAsTheDoorDoesAndWritesNoSettings)
{
    test::VsftpdServer server;
    // Both accounts lead to the same server and differ in their url, so the printed address tells
    // which one was chosen.
    Account("A", server, false, "http://A/");
    Account("b", server, false, "http://b/");
    const std::string file = File("x.txt", "x");

    struct Case {
        const char* remembered; // nullptr: no settings file
        std::vector<std::string> extra;
        const char* expected;
    };
    // The last case has no settings file and names b, which must win over A, the first listed.
    // Together with the case before it, both spellings of the option are tried.
    const Case cases[] = {
        {nullptr, {}, "http://A/x.txt\n"},             // the first listed
        {"b", {}, "http://b/x.txt\n"},                 // the remembered one
        {"B", {}, "http://A/x.txt\n"},                 // letter case counts, as in the door's menu
        {"gone", {}, "http://A/x.txt\n"},              // a remembered account that no longer exists
        {"b", {"--account", "A"}, "http://A/x.txt\n"}, // the named one wins
        {nullptr, {"--account=b"}, "http://b/x.txt\n"},
    };
    for (const Case& c : cases) {
        // A case with nullptr has to start without the file, whatever an earlier case has written.
        std::filesystem::remove(SettingsFilePath());
        std::string before;
        if (c.remembered) {
            Settings s;
            s.currentServer = c.remembered;
            WriteSettings(s);
            // Read back from the disk, so that the comparison after the run is byte for byte.
            before = ReadFile(SettingsFilePath());
        }
        std::vector<std::string> args = c.extra;
        args.push_back(file);
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.expected) << (c.remembered ? c.remembered : "(none)");
        EXPECT_EQ(o.err, "");
        // A run without settings must not create them. A run with settings must leave them as they
        // were, even when the remembered account is gone or --account names another one.
        EXPECT_EQ(std::filesystem::exists(SettingsFilePath()), c.remembered != nullptr);
        if (c.remembered) {
            EXPECT_EQ(ReadFile(SettingsFilePath()), before);
        }
    }
}

TEST_F(UploadCommandTest, FailureExitsOneAndStillPrintsWhatWasStored)
{
    test::VsftpdServer server;
    Account("site", server, false, "http://s/");
    // The line break in the second name makes that upload fail. By then first.txt is stored and
    // its address printed. The run ends there: third.txt is a good file, yet it must not reach the
    // server.
    const Outcome o = Run({File("first.txt", "1"), File("bad\nname.txt", "2"), File("third.txt", "3")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "http://s/first.txt\n");
    EXPECT_EQ(o.err.rfind("velmora: ", 0), 0u) << o.err;
    // The message has to name the line break as the reason.
    EXPECT_NE(o.err.find("改行"), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/third.txt"));
}

// A connection cut in the middle of a file: tried again (saying so on standard error) and the
// address printed once; with --retries 0 the cut ends the upload.
TEST_F(UploadCommandTest, ConnectionCutMidFileIsTriedAgainUnlessRetriesAreOff)
{
    struct Case {
        std::vector<std::string> options;
        int status;
        const char* out;
        bool reconnects;
    };
    // One cut is survived both with the default number of retries and with exactly one; with none,
    // nothing is printed on standard output.
    const Case cases[] = {
        {{}, 0, "http://s/big.bin\n", true},
        {{"--retries", "1"}, 0, "http://s/big.bin\n", true},
        {{"--retries=0"}, 1, "", false},
    };
    constexpr std::uint64_t kSize = 8 << 20;
    const std::string bytes = test::PatternBytes(kSize, 71);
    const std::string file = File("big.bin", bytes);
    for (const Case& c : cases) {
        // A new server for each case, so that a big.bin from an earlier case cannot pass for a
        // fresh upload.
        test::VsftpdServer server;
        // Three tenths of 8,388,608 bytes is 2,516,582, so the cut falls well inside the file. The
        // list has a single entry, and a single retry is enough to finish.
        test::FaultProxy proxy(server.Host(), test::FaultProxy::Mode::Ftp, {kSize * 3 / 10});
        // The account leads to the proxy, while the stored file is looked up in the folder of the
        // server behind it.
        Account("site", server, false, "http://s/", proxy.Host());
        std::vector<std::string> args = c.options;
        args.push_back(file);
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.out, c.out);
        // Looks for the first try only and leaves out the number after the slash, because the
        // cases differ in how many tries they allow.
        EXPECT_EQ(o.err.find("再接続しています (1/") != std::string::npos, c.reconnects) << o.err;
        // Equal bytes mean that the second try neither lost nor doubled a part at the join. The
        // comparison sits inside EXPECT_TRUE so that a mismatch does not print megabytes.
        if (c.status == 0)
            EXPECT_TRUE(ReadFile(server.Root() + "/big.bin") == bytes);
    }
}

TEST_F(UploadCommandTest, UsageErrorsAndMissingAccounts)
{
    const std::string file = File("f.txt", "f");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // No account is written in this test. Status 2 therefore marks errors found in the arguments
    // alone, and status 1 those found when the account is looked up. A named account gets its own
    // message even when there are no accounts at all. Behind -- the words --account and x are
    // files that this test never created, yet the error is about the account, so the account is
    // looked up first.
    const Case noAccounts[] = {
        {{}, 2, "velmora: アップロードするファイルを指定してください\n"},
        {{"--account"}, 2, "velmora: オプション --account には値が必要です\n"},
        {{"--bogus", file}, 2, "velmora: 不明なオプションです: --bogus\n"},
        {{"--help=x", file}, 2, "velmora: オプション --help は値を取りません\n"},
        {{"--", "--account", "x"}, 1, "velmora: アカウントがありません"}, // two file names, no option
        {{file}, 1, "velmora: アカウントがありません"},
        {{"--account", "nope", file}, 1, "velmora: アカウント「nope」はありません\n"},
        {{"--account=nope", file}, 1, "velmora: アカウント「nope」はありません\n"},
        {{"--retries", "x", file}, 2, "velmora: --retries には 0 から 99 までの回数を指定してください: x\n"},
        {{file, "--account", "nope"}, 1, "velmora: アカウント「nope」はありません\n"},
    };
    for (const Case& c : noAccounts) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << c.err;
        // A prefix test: for usage errors the usage text follows the message and is checked
        // separately below.
        EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << o.err;
        // Usage errors show the usage, failures do not.
        EXPECT_EQ(o.err.find("使い方: velmora upload") != std::string::npos, c.status == 2) << o.err;
        EXPECT_EQ(o.out, "");
    }
    // Help wins over the file argument and goes to standard output with status 0, although no
    // account exists.
    for (const char* help : {"--help", "-h"}) {
        const Outcome o = Run({help, file});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out.rfind("使い方: velmora upload [--account NAME] [--retries N] [--] FILE...\n", 0), 0u) << o.out;
        EXPECT_EQ(o.err, "");
    }
}

// An argument that names no file is named on standard error and makes the exit code 1; the
// files that exist are stored all the same and their addresses printed.
TEST_F(UploadCommandTest, TheProgramNamesEachArgumentThatIsNoFileAndStoresTheRest)
{
    test::VsftpdServer server;
    Account("site", server, false, "http://s/");
    const std::string a = File("a.txt", "a");
    const std::string b = File("b.txt", "b");
    const std::string missing = m_files / "missing.txt";
    const std::string folder = m_files / "folder";
    std::filesystem::create_directory(folder);
    struct Case {
        std::vector<std::string> files;
        const char* out;
        std::vector<std::string> named;
    };
    // In the first case b.txt comes after two bad arguments and is still stored: an argument that
    // is no file does not end the run, unlike the upload that fails in
    // FailureExitsOneAndStillPrintsWhatWasStored. A folder gets another message than a missing
    // file.
    const Case cases[] = {
        {{a, missing, folder, b},
         "http://s/a.txt\nhttp://s/b.txt\n",
         {missing + " が見つかりません", folder + " はフォルダー"}},
        {{missing}, "", {missing + " が見つかりません"}},
        {{folder, a}, "http://s/a.txt\n", {folder + " はフォルダー"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {VELMORA_EXECUTABLE, "upload"};
        argv.insert(argv.end(), c.files.begin(), c.files.end());
        // Separate logs for each case, outside m_files where the arguments live.
        test::TempDir logs;
        const int status = test::RunProgram(argv, logs / "stdout.txt", logs / "stderr.txt");
        const std::string err = ReadFile(logs / "stderr.txt");
        EXPECT_EQ(status, 1) << err;
        EXPECT_EQ(ReadFile(logs / "stdout.txt"), c.out);
        // Counts the line ends: there must be one line for each bad argument and nothing else,
        // which makes two in the first case and one in the others.
        std::size_t lines = 0;
        for (std::size_t at = err.find('\n'); at != std::string::npos; at = err.find('\n', at + 1))
            ++lines;
        EXPECT_EQ(lines, c.named.size()) << err;
        for (const std::string& named : c.named)
            EXPECT_NE(err.find("velmora: " + named), std::string::npos) << err;
    }
    EXPECT_EQ(ReadFile(server.Root() + "/a.txt"), "a");
    EXPECT_EQ(ReadFile(server.Root() + "/b.txt"), "b");
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/missing.txt"));
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/folder"));
}

// Whatever a server puts into its replies, no control character of it reaches the terminal: not
// in the message of a failure, not in the trace of the conversation.
TEST_F(UploadCommandTest, ServerTextReachesStandardErrorPrintable)
{
    // With the trace on, o.err holds the conversation as well as the failure message, so the
    // checks below cover both.
    const test::ScopedEnv trace("VELMORA_FTP_TRACE", "1");
    const std::string file = File("f.txt", "f");
    struct Case {
        const char* verb; // "" for the greeting
        std::string reply;
        const char* shown;
    };
    // Each control character turns into one question mark. In the CWD reply the bytes C2 9B are a
    // single character in UTF-8, so they give one mark and not two; in the STOR reply a lone 9B
    // and a backspace give one each. The STOR text is split into two literals because the D and e
    // of "Denied" would otherwise be read as further hex digits of \x07.
    const Case cases[] = {
        {"", "421 \x1b[5mgoing\x1b[0m away", "421 ?[5mgoing?[0m away"},
        {"PASS", "530 \x1b]52;c;ZXZpbA==\x07Login incorrect.", "530 ?]52;c;ZXZpbA==?Login incorrect."},
        {"CWD", "550 No\x1b[2J such\xc2\x9b folder\x7f", "550 No?[2J such? folder?"},
        {"STOR",
         "553 \x1b]0;title\x07"
         "Denied \x9b\x08",
         "553 ?]0;title?Denied ??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        test::FakeFtpServer server;
        // The greeting is sent before any command arrives, so it has no verb to hang on to. It is
        // given its line end here, while Reply gets the bare text.
        if (*c.verb == '\0')
            server.SetGreeting(c.reply + "\r\n");
        else
            server.On(c.verb, [&c](test::FakeSession& s, const std::string&) { s.Reply(c.reply); });
        // The answers are set before the server starts, and its address is asked for afterwards.
        server.Start();
        ServerAccount a;
        a.name = "fake";
        a.host = server.Host();
        a.user = "u";
        a.password = "p";
        a.passive = true;
        a.dir = ".";
        a.url = "http://f/";
        ListAccountNames();
        WriteAccount(a);
        const Outcome o = Run({"--account", "fake", file});
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find(c.shown), std::string::npos) << o.err;
        // Bytes from 0x80 up are let through, because the messages are Japanese in UTF-8. The line
        // feed is the only control byte allowed.
        for (std::size_t i = 0; i < o.err.size(); ++i) {
            const auto byte = static_cast<unsigned char>(o.err[i]);
            EXPECT_TRUE((byte >= 0x20 && byte != 0x7f) || byte == '\n') << "byte " << int(byte) << " at " << i;
            // The control characters U+0080 to U+009F are written as C2 80 to C2 9F in UTF-8, so
            // the byte after a C2 has to lie above 9F.
            if (byte == 0xc2 && i + 1 < o.err.size()) {
                EXPECT_GT(static_cast<unsigned char>(o.err[i + 1]), 0x9f) << "C1 control at " << i;
            }
        }
    }
}

TEST_F(UploadCommandTest, TheProgramStoresFilesOverTlsWithSessionReuse)
{
    test::VsftpdServer server(test::ServerTls{m_ca.ServerCert(), m_ca.ServerKey()});
    const std::string port = server.Host().substr(server.Host().rfind(':'));
    Account("secure", server, true, "https://example.jp/up/", "localhost" + port);
    // 3,145,745 bytes: the odd 17 at the end keeps the size from being a multiple of any even
    // block size, so the last block is a partial one.
    const std::string big = File("big file.bin", test::PatternBytes((3 << 20) + 17, 7));
    const std::string small = File("小さい.txt", "小");
    // The arguments go to the program without a shell, so the space in the name needs no quoting.
    // Two files in one run also mean more than one data connection.
    const int status = test::RunProgram({VELMORA_EXECUTABLE, "upload", "--account", "secure", big, small},
                                        m_files / "stdout.txt", m_files / "stderr.txt");
    EXPECT_EQ(status, 0) << ReadFile(m_files / "stderr.txt");
    // The addresses come in the order of the arguments, with the space and the Japanese name left
    // unescaped.
    EXPECT_EQ(ReadFile(m_files / "stdout.txt"),
              "https://example.jp/up/big file.bin\nhttps://example.jp/up/小さい.txt\n");
    EXPECT_EQ(ReadFile(m_files / "stderr.txt"), ""); // no progress bar when stderr is a file
    EXPECT_TRUE(ReadFile(server.Root() + "/big file.bin") == test::PatternBytes((3 << 20) + 17, 7));
    EXPECT_EQ(ReadFile(server.Root() + "/小さい.txt"), "小");
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Each stored file goes into the history that `velmora history` prints; a history that cannot be
// written is said on standard error, and the upload still succeeds with its address printed.
TEST_F(UploadCommandTest, StoredFilesReachTheHistoryWhichNeverFailsTheUpload)
{
    test::VsftpdServer server;
    Account("site", server, false, "http://s/");
    const std::string file = File("x.txt", "x");
    struct Case {
        bool historyIsFolder;
        const char* err; // how standard error begins
    };
    const Case cases[] = {{false, ""}, {true, "velmora: 履歴ファイル "}};
    for (const Case& c : cases) {
        const std::string history = m_home / "history.tsv";
        // The path may hold a file or a folder from before; remove_all clears either.
        std::filesystem::remove_all(history);
        // A folder in the place of the file makes writing fail even for root, whom file
        // permissions would not stop.
        if (c.historyIsFolder)
            std::filesystem::create_directory(history);
        const Outcome o = Run({file});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "http://s/x.txt\n");
        EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << o.err;
        // With a folder in its place there is no history to read back.
        if (c.historyIsFolder)
            continue;
        std::ostringstream out, err;
        EXPECT_EQ(RunHistoryCommand({}, out, err), 0);
        // The search starts at the tab before the account name, so the content of the field in
        // front of it is left open.
        EXPECT_NE(out.str().find("\tsite\thttp://s/x.txt\n"), std::string::npos) << out.str();
    }
}

} // namespace
} // namespace velmora

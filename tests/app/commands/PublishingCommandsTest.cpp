// The command line's publishing options: `account set --name-pattern/--encode-address` and
// `upload --name NAME -` from standard input, against a real vsftpd, in process and through the
// `velmora` executable reading a pipe.
#include "accounts/AccountStore.h"
#include "app/commands/AccountCommand.h"
#include "app/commands/UploadCommand.h"
#include "support/Process.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {
namespace {

using test::ReadFile;
using test::WriteFile;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Fixture with one real server, an account store in m_home and a separate TMPDIR in m_temp, so
// that leftovers of standard input can be told from other files. Each ScopedEnv takes its path
// from the TempDir declared just before it, so that order has to stay.
class PublishingCommands : public testing::Test {
protected:
    // Standard input is empty here, so a password cannot be given this way; MakeAccount writes it
    // to the store instead.
    static Outcome Account(const std::vector<std::string>& args)
    {
        std::istringstream in;
        std::ostringstream out, err;
        const int status = RunAccountCommand(args, {in, out, err, false});
        return {status, out.str(), err.str()};
    }

    // `terminal` tells the command whether its input is a terminal, which lets a test play that
    // case without having one.
    static Outcome Upload(const std::vector<std::string>& args, const std::string& input, bool terminal = false)
    {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = RunUploadCommand(args, out, err, false, in, terminal);
        return {status, out.str(), err.str()};
    }

    // Creates or updates account "a". Options not named here, such as the name pattern, keep their
    // stored values when it is called again.
    void MakeAccount(const std::string& host, const std::string& dir = ".")
    {
        ASSERT_EQ(
            Account({"set", "a", "--host", host, "--user", m_server.User(), "--dir", dir, "--url", "http://h/"}).status,
            0);
        // The password is added by reading the account, changing the one field and writing it
        // back, so what `set` has just stored is kept.
        ServerAccount a = ReadAccount("a");
        a.password = m_server.Password();
        WriteAccount(a);
    }

    // What the server holds, "name=content" per file.
    std::set<std::string> Stored() const
    {
        std::set<std::string> stored;
        for (const auto& entry : std::filesystem::directory_iterator(m_server.Root()))
            stored.insert(entry.path().filename().string() + "=" + ReadFile(entry.path().string()));
        return stored;
    }

    static bool IsEmptyFolder(const std::string& path) { return std::filesystem::is_empty(path); }

    test::VsftpdServer m_server;
    test::TempDir m_home;
    test::ScopedEnv m_env{"VELMORA_HOME", m_home.path()};
    test::TempDir m_temp; // where the command keeps what it reads from standard input
    test::ScopedEnv m_tmpdir{"TMPDIR", m_temp.path()};
};

TEST_F(PublishingCommands, AccountSetChecksAndStoresThePublishingKeys)
{
    struct Case {
        std::vector<std::string> options;
        int status;
        const char* pattern; // stored afterwards
        bool encode;
        const char* message; // part of stderr
    };
    // The rows share one account and build on each other, so their order matters. The first stores
    // a pattern, the second turns encoding on and leaves the pattern alone, the next five are
    // refused and must change nothing, and the last resets both.
    const Case cases[] = {
        {{"--name-pattern", "{stem}-{random:6}{ext}"}, 0, "{stem}-{random:6}{ext}", false, ""},
        {{"--encode-address", "1"}, 0, "{stem}-{random:6}{ext}", true, ""},
        {{"--name-pattern", "{stem}-{rnd}{ext}"}, 2, "{stem}-{random:6}{ext}", true, "「{rnd}」"},
        {{"--name-pattern={random:64}"}, 2, "{stem}-{random:6}{ext}", true, "「{random:64}」"},
        {{"--name-pattern", "up/{name}"}, 2, "{stem}-{random:6}{ext}", true, "「/」"},
        {{"--name-pattern", "{ext}"}, 2, "{stem}-{random:6}{ext}", true, "空"},
        {{"--encode-address", "yes"}, 2, "{stem}-{random:6}{ext}", true, "--encode-address"},
        {{"--name-pattern", "", "--encode-address", "0"}, 0, "", false, ""},
    };
    ASSERT_EQ(Account({"set", "a", "--host", "h"}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front() + " " + c.options.back());
        std::vector<std::string> args = {"set", "a"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = Account(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        // An empty message is found in any text, so the successful rows check nothing here.
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        const ServerAccount a = ReadAccount("a");
        EXPECT_EQ(a.namePattern, c.pattern);
        EXPECT_EQ(a.encodeAddress, c.encode);
    }
    // Follows from the last row above, which emptied the pattern and turned encoding off.
    EXPECT_NE(Account({"show", "a"}).out.find("name pattern: \nencode address: no\n"), std::string::npos);
}

// One file from standard input, stored as NAME through the account's pattern; what it read is
// kept only in a private folder that is gone afterwards, also when the upload fails.
TEST_F(PublishingCommands, UploadFromStandardInput)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        bool terminal;
        const char* pattern;
        int status;
        const char* address; // a regular expression for stdout
        const char* stored;  // likewise for the one file on the server; empty: none
        const char* message;
    };
    // Binary data of 200008 bytes with CR LF near its start, so a line-ending conversion or a cut
    // on the way would show in the comparison below.
    const std::string png = "\x89PNG\r\n\x1a\n" + test::PatternBytes(200000, 3);
    // Status 1 marks a correct command whose input cannot be used (empty, or a terminal); status 2
    // marks arguments that are wrong in themselves.
    const Case cases[] = {
        {"own name", {"--name", "x.png", "-"}, png, false, "", 0, "http://h/x\\.png\n", "x\\.png", ""},
        {"through the pattern",
         {"--name=shot.png", "-"},
         png,
         false,
         "{stem}-{random:6}{ext}",
         0,
         "http://h/shot-[a-z0-9]{6}\\.png\n",
         "shot-[a-z0-9]{6}\\.png",
         ""},
        {"empty input", {"--name", "x.png", "-"}, "", false, "", 1, "", "", "標準入力が空"},
        {"a terminal", {"--name", "x.png", "-"}, png, true, "", 1, "", "", "端末"},
        {"no name", {"-"}, png, false, "", 2, "", "", "--name"},
        {"a name with a folder", {"--name", "a/x.png", "-"}, png, false, "", 2, "", "", "「/」"},
        {"a name that is none", {"--name", "..", "-"}, png, false, "", 2, "", "", "--name"},
        {"--name with a file", {"--name", "x.png", "/etc/hostname"}, png, false, "", 2, "", "", "--name"},
        {"- with a file", {"--name", "x.png", "-", "/etc/hostname"}, png, false, "", 2, "", "", "- (標準入力)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One server serves all rows, so it is emptied first; otherwise a file from an earlier row
        // would upset the count below.
        for (const auto& entry : std::filesystem::directory_iterator(m_server.Root()))
            std::filesystem::remove(entry.path());
        MakeAccount(m_server.Host());
        // Set in every round, even to the empty pattern, because the account would otherwise keep
        // the one from the row before.
        ASSERT_EQ(Account({"set", "a", "--name-pattern", c.pattern}).status, 0);
        const Outcome o = Upload(c.args, c.input, c.terminal);
        EXPECT_EQ(o.status, c.status) << o.err;
        // regex_match needs the whole output to match, so an empty expression demands that a
        // failed upload prints no address at all.
        EXPECT_TRUE(std::regex_match(o.out, std::regex(c.address))) << o.out;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        const std::set<std::string> stored = Stored();
        if (*c.stored) {
            ASSERT_EQ(stored.size(), 1u);
            const std::string entry = *stored.begin();
            // Splits at the first "=". The expected names contain none, while the content may.
            const std::string name = entry.substr(0, entry.find('='));
            EXPECT_TRUE(std::regex_match(name, std::regex(c.stored))) << name;
            // A plain comparison inside EXPECT_TRUE, so a mismatch does not print both contents in
            // full.
            EXPECT_TRUE(entry.substr(name.size() + 1) == png);
            // Ties the printed address to the stored name: the random part has to be the same in
            // both, not just of the right form.
            EXPECT_EQ(o.out, "http://h/" + name + "\n");
        } else {
            EXPECT_TRUE(stored.empty());
        }
        EXPECT_TRUE(IsEmptyFolder(m_temp.path())) << "what was read is kept nowhere afterwards";
    }
}

TEST_F(PublishingCommands, WhatWasReadIsRemovedWhenTheUploadFails)
{
    // The arguments and the input are fine here and the server folder is what is missing, so the
    // upload fails at the server.
    MakeAccount(m_server.Host(), "no such folder");
    const Outcome o = Upload({"--name", "x.png", "-"}, "bytes");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("no such folder"), std::string::npos) << o.err;
    EXPECT_TRUE(IsEmptyFolder(m_temp.path()));
}

// The program itself at the end of a pipe, with an account that encodes its addresses.
TEST_F(PublishingCommands, TheProgramUploadsWhatAPipeGivesIt)
{
    MakeAccount(m_server.Host());
    ASSERT_EQ(Account({"set", "a", "--encode-address", "1"}).status, 0);
    const std::string source = m_home / "source.bin";
    WriteFile(source, test::PatternBytes(1 << 20, 9));
    // The words after the script become $0 and $1, so the shell takes both paths as they are,
    // without building them into the script. A pipeline's status is that of its last command, here
    // the program and not cat.
    const int status = test::RunProgram(
        {"/bin/sh", "-c", "cat \"$1\" | \"$0\" upload --name '写真 1.png' -", VELMORA_EXECUTABLE, source},
        m_home / "stdout.txt", m_home / "stderr.txt");
    EXPECT_EQ(status, 0) << ReadFile(m_home / "stderr.txt");
    // 写 and 真 are three UTF-8 bytes each and become %E5%86%99 and %E7%9C%9F, and the space becomes
    // %20. Only the address is encoded; the file on the server keeps the plain name.
    EXPECT_EQ(ReadFile(m_home / "stdout.txt"), "http://h/%E5%86%99%E7%9C%9F%201.png\n");
    EXPECT_TRUE(ReadFile(m_server.Root() + "/写真 1.png") == test::PatternBytes(1 << 20, 9));
    EXPECT_TRUE(IsEmptyFolder(m_temp.path()));
}

// Ended by a signal while it reads the pipe (Ctrl+C on the pipeline, a session's end): the
// program ends as the signal says and leaves nothing of what it read.
TEST_F(PublishingCommands, TheProgramEndedBySignalLeavesNothingBehind)
{
    MakeAccount(m_server.Host());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string fifo = m_home / "pipe";
        // mkfifo fails if the path exists, and the previous signal's pipe is still there.
        std::filesystem::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const pid_t pid = ::fork();
        // The child only rewires its streams and starts the program. If that fails it must leave
        // through _exit and not return into the test runner; the exit code 127 then fails the
        // signal check below.
        if (pid == 0) {
            // Opening a FIFO for reading waits for a writer and opening it for writing waits for a
            // reader, so this and the parent's open meet.
            const int in = ::open(fifo.c_str(), O_RDONLY);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(in, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(VELMORA_EXECUTABLE, "velmora", "upload", "--name", "x.png", "-", nullptr);
            ::_exit(127);
        }
        const int out = ::open(fifo.c_str(), O_WRONLY); // once the program has its end open
        ASSERT_GE(out, 0);
        // The write end stays open until after waitpid, so the program never sees the end of its
        // input and cannot finish the upload before the signal arrives.
        ASSERT_EQ(::write(out, "the first part", 14), 14);
        // The program is reading when its folder holds the file: wait for that, then end it.
        bool reading = false;
        // Looks up to 1000 times with 10 ms between, about ten seconds. If the file never appears
        // the signal is still sent, so the child is not left running.
        for (int i = 0; i < 1000 && !reading; ++i) {
            // Recursive, so the file is found inside the folder the program makes for it.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_temp.path()))
                reading = reading || entry.path().filename() == "x.png";
            if (!reading)
                ::usleep(10000);
        }
        EXPECT_TRUE(reading) << "the program made no file of what it read";
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
        // Requires a death by the signal itself; a handler that cleaned up and then called exit
        // with some code would not pass.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // Empty also means without subfolders, so the program has to remove its own folder along
        // with the file.
        EXPECT_TRUE(IsEmptyFolder(m_temp.path()));
        EXPECT_TRUE(Stored().empty());
    }
}

} // namespace
} // namespace velmora

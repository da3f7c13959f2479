// One drop, without a window, against real vsftpd servers and (for faults) the scripted server.
#include "app/upload/UploadJob.h"
#include "InEffect.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "net/ftp/FtpClient.h"
#include "support/FakeFtpServer.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

using test::ReadFile;
using test::WriteFile;

// The passive flag comes last here so that it can default to true, while PutInEffect takes it
// before secure. Both are bool, so swapping the two would compile and silently test the wrong
// mode.
void Activate(AccountInEffect& state, const std::string& host, const std::string& user, const std::string& password,
              bool secure, const std::string& dir, const std::string& url, bool passive = true)
{
    test::PutInEffect(state, host, user, password, passive, secure, dir, url);
}

// The state and the transports are members, while each test builds its jobs in its own body, so a
// job is gone before the things it works on. GoogleTest makes a new fixture for each test, so no
// account or connection carries over from one test to the next.
class UploadJobTest : public testing::Test {
protected:
    // The relative path may name a subfolder, as in one/index.html. That lets a test have local
    // files in different folders, or several with the same own name.
    std::string File(const std::string& relative, const std::string& bytes) { return m_local.File(relative, bytes); }

    test::TempDir m_local;
    AccountInEffect m_state;
    Transports m_client;
};

TEST_F(UploadJobTest, SecureDropsThenAPlainDropToAnotherAccount)
{
    test::TestCa ca;
    // Must come before the first drop, as the connection to the secure server is made with a
    // certificate that only this test authority has signed.
    ca.TrustInThisProcess();
    test::VsftpdServer secureServer(test::ServerTls{ca.ServerCert(), ca.ServerKey()});
    test::VsftpdServer plainServer; // refuses AUTH: any TLS left over would fail the drop
    std::filesystem::create_directories(secureServer.Root() + "/www");

    UploadJob job(m_client, m_state);
    Activate(m_state, "localhost" + secureServer.Host().substr(9), secureServer.User(), secureServer.Password(), true,
             "www", "https://example.com/");
    const std::string a = File("one/index.html", "<p>1</p>");
    const std::string b = File("two/page.html", "<p>2</p>");
    // The name has a space and characters outside ASCII. It must reach the server's disk
    // unchanged, and it appears in the address text as it is, without percent escapes.
    const std::string c = File("one/写真 1.png", test::PatternBytes(700000, 5));
    // Records each connection change over all three drops, so that the order can be checked once
    // at the end.
    std::vector<bool> connected;
    const auto changed = [&](bool on) { connected.push_back(on); };

    // The two files come from different local folders but land side by side in www: only the own
    // name of a file counts on the server and in the address.
    UploadResult first = job.Run({a, b}, {}, changed);
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_EQ(first.addressText, "https://example.com/index.html\r\nhttps://example.com/page.html\r\n");
    EXPECT_EQ(ReadFile(secureServer.Root() + "/www/page.html"), "<p>2</p>");

    UploadResult second = job.Run({c}, {}, changed);
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.addressText, "https://example.com/写真 1.png\r\n");
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print 700000 bytes twice.
    EXPECT_TRUE(ReadFile(secureServer.Root() + "/www/写真 1.png") == test::PatternBytes(700000, 5));

    // The same job object is used again. It has to take the new account from the state at the next
    // Run, this time without TLS and in active mode.
    Activate(m_state, plainServer.Host(), plainServer.User(), plainServer.Password(), false, ".", "http://p/", false);
    UploadResult third = job.Run({a}, {}, changed);
    ASSERT_TRUE(third.ok) << third.message;
    EXPECT_EQ(ReadFile(plainServer.Root() + "/index.html"), "<p>1</p>");
    // One true and one false for each drop: the second drop connects anew, although it goes to the
    // same account as the first.
    EXPECT_EQ(connected, (std::vector<bool>{true, false, true, false, true, false}));
    EXPECT_FALSE(m_client.Connected());
}

TEST_F(UploadJobTest, FoldersAndMissingNamesAreSkipped)
{
    test::VsftpdServer server;
    Activate(m_state, server.Host(), server.User(), server.Password(), false, ".", "http://h/");
    const std::string folder = m_local / "folder";
    std::filesystem::create_directories(folder);
    // Lies inside a dropped folder. Neither the folder nor this file may turn up on the server, so
    // folders are not walked into.
    File("folder/inside.txt", "never sent");
    const std::string x = File("x.txt", "x");
    const std::string y = File("y.txt", "yy");
    std::uint64_t lastSent = 0, lastTotal = 0;
    UploadJob job(m_client, m_state);
    // The folder and the missing name are no failure and add nothing to the total: x.txt has 1
    // byte and y.txt has 2, so the last report must be 3 of 3.
    UploadResult r = job.Run({folder, m_local / "missing.txt", x, y}, [&](std::uint64_t sent, std::uint64_t total) {
        lastSent = sent;
        lastTotal = total;
    });
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.storedFiles, (std::vector<std::string>{x, y}));
    EXPECT_EQ(r.addressText, "http://h/x.txt\r\nhttp://h/y.txt\r\n");
    EXPECT_EQ(lastSent, 3u);
    EXPECT_EQ(lastTotal, 3u);
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/folder"));
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/inside.txt"));

    // Only folders: still a successful upload, with nothing to copy.
    UploadResult onlyFolders = job.Run({folder});
    EXPECT_TRUE(onlyFolders.ok) << onlyFolders.message;
    EXPECT_EQ(onlyFolders.addressText, "");
    EXPECT_TRUE(onlyFolders.storedFiles.empty());
}

// Files of one drop with the same own name: the first is stored, the later ones are not sent
// and are named in the result; files with other names go as usual.
TEST_F(UploadJobTest, LaterFilesWithTheNameOfAnEarlierOneAreRefused)
{
    test::VsftpdServer server;
    Activate(m_state, server.Host(), server.User(), server.Password(), false, ".", "http://h/");
    const std::string a = File("a/report.txt", "from a");
    const std::string b = File("b/report.txt", "from b");
    const std::string c = File("c/report.txt", "from c");
    const std::string other = File("b/other.txt", "other");
    // A folder with the same own name as the files. Since it is skipped, it must not use up the
    // name: in the last row c/report.txt still goes up.
    const std::string folder = m_local / "d/report.txt";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* what;
        std::vector<std::string> drop;
        const char* stored; // what report.txt holds afterwards
        const char* addresses;
        // Also decides the expected outcome: a row with no refused files must succeed, any other
        // must report failure.
        std::vector<std::string> refused;
    };
    const Case cases[] = {
        {"two of one name", {a, b}, "from a", "http://h/report.txt\r\n", {b}},
        {"three, another between", {b, other, a, c}, "from b", "http://h/report.txt\r\nhttp://h/other.txt\r\n", {a, c}},
        {"the same file twice", {a, a}, "from a", "http://h/report.txt\r\n", {a}},
        {"a folder takes no name", {folder, c}, "from c", "http://h/report.txt\r\n", {}},
    };
    UploadJob job(m_client, m_state);
    // One job runs all the rows, and each row sends report.txt again. Names taken in one drop must
    // therefore not count in the next.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Without this, a file left by the row before could pass for one stored by this row.
        std::filesystem::remove(server.Root() + "/report.txt");
        const UploadResult r = job.Run(row.drop);
        // A refused name makes the result a failure but doesn't stop the drop. In the second row
        // b/report.txt and other.txt are stored and get their addresses, while a and c are
        // refused.
        EXPECT_EQ(r.ok, row.refused.empty()) << r.message;
        EXPECT_EQ(ReadFile(server.Root() + "/report.txt"), row.stored);
        EXPECT_EQ(r.addressText, row.addresses);
        for (const std::string& path : row.refused)
            EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    }
}

TEST_F(UploadJobTest, AFileThatFailsEndsTheDropAndKeepsWhatWasStored)
{
    test::VsftpdServer server;
    Activate(m_state, server.Host(), server.User(), server.Password(), false, ".", "http://h/");
    const std::string first = File("first.txt", "1");
    const std::string bad = File("bad\nname.txt", "2"); // a name no FTP command can carry
    const std::string third = File("third.txt", "3");
    UploadJob job(m_client, m_state);
    UploadResult r = job.Run({first, bad, third});
    EXPECT_FALSE(r.ok);
    // The message has to give the reason, a line break (改行) in the name.
    EXPECT_NE(r.message.find("改行"), std::string::npos) << r.message;
    EXPECT_EQ(r.storedFiles, std::vector<std::string>{first});
    EXPECT_EQ(ReadFile(server.Root() + "/first.txt"), "1");
    // The third file has a good name but comes after the failure, so it is never tried. Missing
    // files and repeated names, by contrast, let the drop go on.
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/third.txt"));
    EXPECT_FALSE(m_client.Connected());
}

TEST_F(UploadJobTest, ConnectFailureIsReportedAndDisconnects)
{
    // A port just found free has no listener, so the connection attempt itself fails.
    Activate(m_state, "127.0.0.1:" + std::to_string(test::FreePort()), "u", "", false, ".", "");
    // Tells a callback that reported false from one that was never called, which the check inside
    // the lambda alone would let pass.
    bool sawFalse = false;
    UploadResult r = UploadJob(m_client, m_state).Run({File("a.txt", "a")}, {}, [&](bool on) {
        EXPECT_FALSE(on);
        sawFalse = true;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("127.0.0.1"), std::string::npos) << r.message;
    EXPECT_TRUE(sawFalse);
}

TEST_F(UploadJobTest, RefusedDirectorySendsNoFile)
{
    test::FakeFtpServer server;
    // Handlers are set before Start, so the first session already meets them. A 550 is a permanent
    // refusal in FTP.
    server.On("CWD", [](test::FakeSession& s, const std::string&) { s.Reply("550 Failed to change directory."); });
    server.Start();
    Activate(m_state, server.Host(), "u", "", false, "", "http://h/");
    UploadResult r = UploadJob(m_client, m_state).Run({File("a.txt", "a")});
    EXPECT_FALSE(r.ok);
    // The server's own words must reach the user.
    EXPECT_NE(r.message.find("550 Failed to change directory."), std::string::npos) << r.message;
    // rfind with position 0 matches only at the start of the command. No PASV either: the drop
    // ends before a data connection is prepared.
    for (const std::string& c : server.Commands()) {
        EXPECT_NE(c.rfind("STOR", 0), 0u) << c;
        EXPECT_NE(c.rfind("PASV", 0), 0u) << c;
    }
}

// Copy option, address prefix and passive flag are read for each file, as the door's menu may
// change them while an upload runs; host, credentials, secure flag and directory are read once.
TEST_F(UploadJobTest, ValuesThatMayChangeAreReadPerFile)
{
    test::FakeFtpServer server;
    int stored = 0;
    // The server changes the door's state while a file is on its way, as the menu would.
    server.On("STOR", [&](test::FakeSession& s, const std::string&) {
        s.Reply("150 Ok to send data.");
        // Takes the whole file before the state changes, so the new values arrive while the upload
        // is still open.
        s.ReceiveData();
        if (++stored == 1) { // new prefix, active mode; TLS and another folder come too late
            // Names under .invalid never resolve, so a job that read the host again and
            // reconnected would fail here.
            Activate(m_state, "elsewhere.invalid", "v", "w", true, "elsewhere", "http://two/", false);
        } else {
            m_state.setCopyOption(false);
        }
        // Sent only after the state has changed. The client waits for this reply before it counts
        // the file as sent, so it is sure to find the new values when it makes the address line.
        s.Reply("226 Transfer complete.");
    });
    server.Start();
    Activate(m_state, server.Host(), "u", "", false, "dir", "http://one/");
    const std::string a = File("a.txt", "a");
    const std::string b = File("b.txt", "b");
    const std::string c = File("c.txt", "c");
    UploadResult r = UploadJob(m_client, m_state).Run({a, b, c});
    ASSERT_TRUE(r.ok) << r.message;
    // The line is made once the file is stored, with the values of that moment: a.txt gets the
    // prefix set while it was sent, and b.txt none, as copying was switched off meanwhile.
    EXPECT_EQ(r.addressText, "http://two/a.txt\r\n");
    // All three are stored although only one has an address: the copy option affects the text, not
    // the upload.
    EXPECT_EQ(r.storedFiles, (std::vector<std::string>{a, b, c}));
    const auto commands = server.Commands();
    // The whole exchange for a.txt, eleven commands. The file goes up under a temporary name, its
    // size is asked for, and only then do RNFR and RNTO give it its real name.
    const std::vector<std::string> expected = {"USER u",
                                               "PASS ",
                                               "FEAT",
                                               "OPTS UTF8 ON",
                                               "TYPE I",
                                               "CWD dir",
                                               "PASV",
                                               "STOR a.txt.velmora-part",
                                               "SIZE a.txt.velmora-part",
                                               "RNFR a.txt.velmora-part",
                                               "RNTO a.txt"};
    // Stops the test before the indexes 11 and 12 below could run past the end.
    ASSERT_GE(commands.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 11), expected);
    // The second file follows on the same connection with no new login or CWD. PORT in place of
    // PASV shows that the passive flag was read again.
    EXPECT_EQ(commands[11].rfind("PORT ", 0), 0u) << commands[11];
    EXPECT_EQ(commands[12], "STOR b.txt.velmora-part");
}

} // namespace
} // namespace velmora

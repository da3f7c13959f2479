// The published file is never half-written: a new version goes to NAME.velmora-part and replaces
// NAME only once the server has it whole; a failed upload leaves the old NAME as it was. Against
// the real servers of the harness.
#include "Sites.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "net/ftp/FtpClient.h"
#include "support/FakeFtpServer.h"
#include "support/FaultProxy.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace velmora {
namespace {

using test::SiteKind;

const std::string kOld = "the published page, good\n";
const std::string kPart = "page.html.velmora-part";

class SafeReplace : public testing::TestWithParam<std::tuple<SiteKind, bool>> {
protected:
    void SetUp() override { ::unsetenv("SSH_AUTH_SOCK"); } // the account's own login, not the user's agent

    test::TempDir m_local;
    AccountInEffect m_state;
    Transports m_clients;
};

// Half way through the new version, the server still serves the old one whole (and, with safe
// replacement off, nothing goes under a second name); at the end the new one is there alone.
TEST_P(SafeReplace, NameKeepsTheOldFileUntilTheNewOneIsWhole)
{
    const auto [kind, safe] = GetParam();
    const test::Site site(kind);
    test::WriteFile(site.Root() + "page.html", kOld);
    const std::string bytes = test::PatternBytes(8 << 20, 11);
    const std::string path = m_local / "page.html";
    test::WriteFile(path, bytes);
    site.PutInEffect(m_state, safe);

    bool looked = false;
    std::string seenUnderName;
    bool seenPart = false;
    const UploadResult r = UploadJob(m_clients, m_state).Run({path}, [&](std::uint64_t sent, std::uint64_t total) {
        if (looked || sent < total / 2 || sent == total)
            return;
        looked = true;
        seenUnderName = test::ReadFile(site.Root() + "page.html");
        seenPart = std::filesystem::exists(site.Root() + kPart);
    });
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(looked);
    if (safe) {
        EXPECT_TRUE(seenUnderName == kOld) << "the published file changed before the new one was whole";
        EXPECT_TRUE(seenPart);
    } else {
        EXPECT_FALSE(seenPart);
    }
    EXPECT_TRUE(test::ReadFile(site.Root() + "page.html") == bytes);
    EXPECT_FALSE(std::filesystem::exists(site.Root() + kPart));
    EXPECT_EQ(r.addressText, "https://example.jp/page.html\r\n");
    EXPECT_EQ(r.notice, "");
}

// The connection breaks in the middle of the new version and is not tried again: the old file
// is still published, and the message names what stayed on the server.
TEST_P(SafeReplace, FailedUploadLeavesThePublishedFileAsItWas)
{
    const auto [kind, safe] = GetParam();
    if (!safe)
        GTEST_SKIP() << "without safe replacement the file is written in place";
    const test::Site site(kind);
    test::WriteFile(site.Root() + "page.html", kOld);
    const std::string path = m_local / "page.html";
    test::WriteFile(path, test::PatternBytes(8 << 20, 12));
    test::FaultProxy proxy(site.Host(), site.Ssh() ? test::FaultProxy::Mode::Plain : test::FaultProxy::Mode::Ftp,
                           {4 << 20});
    site.PutInEffect(m_state, true, proxy.Host());

    UploadJob job(m_clients, m_state);
    job.SetRetry({0, {}});
    const UploadResult r = job.Run({path});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(proxy.Cuts(), 1);
    EXPECT_NE(r.message.find(kPart), std::string::npos) << r.message;
    EXPECT_EQ(r.addressText, "");
    EXPECT_TRUE(test::ReadFile(site.Root() + "page.html") == kOld) << "the published file was damaged";
}

INSTANTIATE_TEST_SUITE_P(Sites, SafeReplace,
                         testing::Combine(testing::Values(SiteKind::Vsftpd, SiteKind::Pyftpd, SiteKind::Sshd,
                                                          SiteKind::AsyncSsh),
                                          testing::Bool()),
                         [](const auto& info) {
                             std::ostringstream name;
                             name << std::get<0>(info.param) << (std::get<1>(info.param) ? "_safe" : "_direct");
                             return name.str();
                         });

// A server that will not rename (or take a second name): the files go under their own names for
// the rest of the connection, and the trace and the result say so.
TEST(SafeReplaceFallback, ServerThatRefusesRenamesGetsDirectWritesAndItIsSaid)
{
    struct Row {
        const char* name;
        const char* verb; // the command the server refuses
    };
    for (const Row row : {Row{"rename refused", "RNFR"}, Row{"second name refused", "STOR"}}) {
        test::FakeFtpServer server;
        if (std::string(row.verb) == "RNFR") {
            server.On("RNFR", [](test::FakeSession& s, const std::string&) { s.Reply("550 Permission denied."); });
        } else {
            server.On("STOR", [&server](test::FakeSession& s, const std::string& arg) {
                if (arg.find(".velmora-part") != std::string::npos)
                    return s.Reply("553 Could not create file.");
                s.Reply("150 Ok to send data.");
                server.Keep(arg, s.ReceiveData());
                s.Reply("226 Transfer complete.");
            });
        }
        server.Start();
        test::TempDir local;
        const std::string a = local / "a.txt";
        const std::string b = local / "b.txt";
        test::WriteFile(a, "first");
        test::WriteFile(b, "second");
        AccountInEffect state;
        ServerAccount account;
        account.host = server.Host();
        account.passive = true;
        account.url = "https://example.jp/";
        state.SetAccount(account, LoginBytes{"u", "p"});
        Transports clients;
        std::string trace;
        clients.ftp().SetTrace([&trace](const std::string& line) { trace += line + "\n"; });

        const UploadResult r = UploadJob(clients, state).Run({a, b});
        ASSERT_TRUE(r.ok) << row.name << ": " << r.message;
        EXPECT_NE(r.notice, "") << row.name;
        EXPECT_NE(trace.find("直接"), std::string::npos) << row.name << "\n" << trace;
        EXPECT_EQ(server.Stored()["a.txt"], "first") << row.name;
        EXPECT_EQ(server.Stored()["b.txt"], "second") << row.name;
        EXPECT_EQ(r.addressText, "https://example.jp/a.txt\r\nhttps://example.jp/b.txt\r\n") << row.name;
        // The second file goes straight under its name: the connection knows by now.
        const auto commands = server.Commands();
        EXPECT_NE(std::find(commands.begin(), commands.end(), "STOR b.txt"), commands.end()) << row.name;
        EXPECT_EQ(std::find(commands.begin(), commands.end(), "STOR b.txt.velmora-part"), commands.end()) << row.name;
    }
}

} // namespace
} // namespace velmora

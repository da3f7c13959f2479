// A connection lost in the middle of a file: the job connects again and continues the file from
// what the server holds, within the same drop only; refusals are never tried again.
#include "InEffect.h"
#include "Sites.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "net/ftp/FtpClient.h"
#include "support/FakeFtpServer.h"
#include "support/FaultProxy.h"
#include "support/SshServers.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::SiteKind;

test::FaultProxy::Mode ProxyMode(const test::Site& site)
{
    return site.Ssh() ? test::FaultProxy::Mode::Plain : test::FaultProxy::Mode::Ftp;
}

class Resume : public testing::TestWithParam<SiteKind> {
protected:
    void SetUp() override { ::unsetenv("SSH_AUTH_SOCK"); }

    test::TempDir m_local;
    AccountInEffect m_state;
    Transports m_clients;
};

// Cut at 30 % and 70 % of a 64 MiB file: it arrives whole, little more than once over the wire,
// with one address. A part file left on the server by an earlier run is not continued.
TEST_P(Resume, CutTwiceArrivesWholeOnceAndIsNotSentAgain)
{
    const test::Site site(GetParam());
    constexpr std::uint64_t kSize = 64 << 20;
    const std::string bytes = test::PatternBytes(kSize, 21);
    const std::string path = m_local / "big.bin";
    test::WriteFile(path, bytes);
    const std::string small = m_local / "small.txt";
    test::WriteFile(small, "stored before the cuts");
    test::WriteFile(site.Root() + "big.bin.velmora-part", std::string(kSize / 5, 'x')); // a killed run's
    test::FaultProxy proxy(site.Host(), ProxyMode(site), {kSize * 3 / 10, kSize * 7 / 10});
    site.PutInEffect(m_state, true, proxy.Host());

    UploadJob job(m_clients, m_state);
    std::vector<std::string> statuses;
    job.SetStatus([&](const std::string& text) { statuses.push_back(text); });
    std::uint64_t lastSent = 0;
    bool wentBack = false;
    const UploadResult r = job.Run({small, path}, [&](std::uint64_t sent, std::uint64_t) {
        wentBack = wentBack || sent < lastSent;
        lastSent = sent;
    });

    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(proxy.Cuts(), 2);
    EXPECT_TRUE(test::ReadFile(site.Root() + "big.bin") == bytes) << "the file did not arrive as it is";
    EXPECT_EQ(test::ReadFile(site.Root() + "small.txt"), "stored before the cuts");
    EXPECT_FALSE(std::filesystem::exists(site.Root() + "big.bin.velmora-part"));
    EXPECT_LT(proxy.Forwarded(), kSize + kSize / 10) << "more than 1.1 times the file went over the wire";
    EXPECT_EQ(r.addressText, "https://example.jp/small.txt\r\nhttps://example.jp/big.bin\r\n");
    EXPECT_FALSE(wentBack) << "the progress went back";
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "再接続しています (1/3)"), statuses.end());
}

// The local file changes while the job waits to connect again: it is sent from its start.
TEST_P(Resume, ChangedLocalFileStartsOver)
{
    const test::Site site(GetParam());
    constexpr std::uint64_t kSize = 8 << 20;
    const std::string path = m_local / "doc.bin";
    test::WriteFile(path, test::PatternBytes(kSize, 31));
    const std::string changed = test::PatternBytes(kSize, 32); // same size, other bytes
    test::FaultProxy proxy(site.Host(), ProxyMode(site), {kSize / 2});
    site.PutInEffect(m_state, true, proxy.Host());

    UploadJob job(m_clients, m_state);
    job.SetStatus([&](const std::string& text) {
        if (!text.empty())
            test::WriteFile(path, changed);
    });
    const UploadResult r = job.Run({path});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(proxy.Cuts(), 1);
    EXPECT_TRUE(test::ReadFile(site.Root() + "doc.bin") == changed) << "old and new bytes were mixed";
}

INSTANTIATE_TEST_SUITE_P(Sites, Resume, testing::Values(SiteKind::Vsftpd, SiteKind::Sshd), [](const auto& info) {
    std::ostringstream name;
    name << info.param;
    return name.str();
});

// A server that does not announce REST STREAM: the file starts over on the new connection and
// the upload still succeeds.
TEST(ResumeWithoutRest, FileStartsOverAndSucceeds)
{
    test::FakeFtpServer server; // its FEAT has no REST STREAM
    server.Start();
    test::TempDir local;
    constexpr std::uint64_t kSize = 4 << 20;
    const std::string bytes = test::PatternBytes(kSize, 41);
    const std::string path = local / "f.bin";
    test::WriteFile(path, bytes);
    test::FaultProxy proxy(server.Host(), test::FaultProxy::Mode::Ftp, {kSize / 2});
    AccountInEffect state;
    test::PutInEffect(state, proxy.Host(), "u", "p", true, false, "", "https://example.jp/");
    Transports clients;

    const UploadResult r = UploadJob(clients, state).Run({path});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(proxy.Cuts(), 1);
    EXPECT_TRUE(server.Stored()["f.bin"] == bytes);
    // No REST, and no SIZE asked to resume: SIZE comes only right after a STOR, as the check of
    // what the server holds of the file just sent.
    const std::vector<std::string> commands = server.Commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_NE(commands[i].rfind("REST", 0), 0u) << commands[i];
        if (commands[i].rfind("SIZE", 0) == 0)
            EXPECT_TRUE(i > 0 && commands[i - 1].rfind("STOR", 0) == 0) << commands[i];
    }
    EXPECT_EQ(r.addressText, "https://example.jp/f.bin\r\n");
}

// Disconnect (the door's menu, or its close) ends the wait before another try at once. The wait
// here is an hour: a wait that did not end would hold the test.
TEST(ResumeWait, DisconnectEndsTheWaitAtOnce)
{
    test::FakeFtpServer server;
    server.On("STOR", [](test::FakeSession& s, const std::string&) {
        s.Reply("150 Ok to send data.");
        s.DropDataAfter(64 * 1024);
        s.Reply("426 Connection closed; transfer aborted.");
    });
    server.Start();
    test::TempDir local;
    const std::string path = local / "f.bin";
    test::WriteFile(path, test::PatternBytes(1 << 20, 51));
    AccountInEffect state;
    test::PutInEffect(state, server.Host(), "u", "p", true, false, "", "https://example.jp/");
    Transports clients;
    UploadJob job(clients, state);
    job.SetRetry({3, {std::chrono::hours(1)}});
    std::mutex mutex;
    std::condition_variable waiting;
    bool reconnecting = false;
    job.SetStatus([&](const std::string& text) {
        std::lock_guard lock(mutex);
        reconnecting = reconnecting || text == "再接続しています (1/3)";
        waiting.notify_all();
    });
    UploadResult r;
    bool finished = false;
    std::thread worker([&] {
        r = job.Run({path});
        std::lock_guard lock(mutex);
        finished = true;
        waiting.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        waiting.wait(lock, [&] { return reconnecting || finished; });
    }
    clients.Disconnect();
    worker.join();
    EXPECT_TRUE(reconnecting) << "the job did not wait to connect again";
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("切断"), std::string::npos) << r.message;
    EXPECT_EQ(r.addressText, "");
}

// Refusals are the server's answer, not a lost connection: they end the drop at once, without
// another connection.
TEST(ResumeRefusals, AreNeverTriedAgain)
{
    struct Row {
        const char* name;
        std::function<void(AccountInEffect&, test::TempDir&)> setUp; // puts the refusing account in effect
        const char* cause;
    };
    std::unique_ptr<test::VsftpdServer> vsftpd;
    std::unique_ptr<test::PyftpdServer> pyftpd;
    std::unique_ptr<test::OpenSshServer> denying;
    std::unique_ptr<test::FakeFtpServer> full;
    const std::vector<Row> rows = {
        {"missing folder",
         [&](AccountInEffect& s, test::TempDir&) {
             vsftpd = std::make_unique<test::VsftpdServer>();
             test::PutInEffect(s, vsftpd->Host(), vsftpd->User(), vsftpd->Password(), true, false, "no-such-folder",
                               "https://example.jp/");
         },
         "no-such-folder"},
        {"login refused",
         [&](AccountInEffect& s, test::TempDir&) {
             pyftpd = std::make_unique<test::PyftpdServer>();
             test::PutInEffect(s, pyftpd->Host(), pyftpd->User(), "wrong password", true, false, "",
                               "https://example.jp/");
         },
         "ログイン"},
        {"permission denied",
         [&](AccountInEffect& s, test::TempDir&) {
             denying = std::make_unique<test::OpenSshServer>(true);
             ServerAccount account;
             account.name = "site";
             account.host = denying->Host();
             account.ssh = true;
             account.keyFile = denying->ClientKey().privateKey;
             account.hostKey = denying->HostKey().fingerprint;
             s.SetAccount(account, LoginBytes{denying->User(), ""});
         },
         "f.bin"},
        {"no space (552)",
         [&](AccountInEffect& s, test::TempDir&) {
             full = std::make_unique<test::FakeFtpServer>();
             full->On("STOR", [](test::FakeSession& f, const std::string&) {
                 f.Reply("150 Ok to send data.");
                 f.ReceiveData();
                 f.Reply("552 Exceeded storage allocation.");
             });
             full->Start();
             test::PutInEffect(s, full->Host(), "u", "p", true, false, "", "https://example.jp/");
         },
         "552 Exceeded storage allocation."},
    };
    ::unsetenv("SSH_AUTH_SOCK");
    for (const Row& row : rows) {
        test::TempDir local;
        const std::string path = local / "f.bin";
        test::WriteFile(path, test::PatternBytes(256 << 10, 61));
        AccountInEffect state;
        row.setUp(state, local);
        Transports clients;
        UploadJob job(clients, state);
        job.SetRetry({3, {std::chrono::hours(1)}}); // a try again would hold the test
        std::vector<std::string> statuses;
        job.SetStatus([&](const std::string& text) { statuses.push_back(text); });
        const UploadResult r = job.Run({path});
        EXPECT_FALSE(r.ok) << row.name;
        EXPECT_NE(r.message.find(row.cause), std::string::npos) << row.name << ": " << r.message;
        EXPECT_TRUE(statuses.empty()) << row.name << ": tried again";
    }
}

} // namespace
} // namespace velmora

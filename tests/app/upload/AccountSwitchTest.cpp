// Switching accounts while drops run: every connection carries one account's values only.
#include "InEffect.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "net/ftp/FtpClient.h"
#include "support/FakeFtpServer.h"
#include "support/TempDir.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velmora {
namespace {

// The values that must stay together on one connection; the two sides differ in every one of them,
// so any mix shows.
struct Side {
    std::string user, password, dir;
    bool secure;
};

// The commands one server received, cut into connections; each must be the given account's:
// its user name, password and folder, and TLS before the login exactly when it is secure.
int CheckConnections(const std::vector<std::string>& commands, const Side& side, const std::string& server)
{
    int logins = 0;
    // True from an AUTH until the next USER, which cuts the command list into connections.
    bool tls = false;
    for (const std::string& c : commands) {
        // `rfind` with position 0 matches only at the start, so this is a prefix test.
        if (c.rfind("AUTH", 0) == 0) {
            EXPECT_TRUE(side.secure) << server << " was asked for TLS by another account's flag";
            tls = true;
        } else if (c.rfind("USER ", 0) == 0) {
            ++logins;
            EXPECT_EQ(c, "USER " + side.user) << server;
            // Checks both directions: a secure side must have sent AUTH before this login, a plain
            // one must not have.
            EXPECT_EQ(tls, side.secure) << server << " login " << logins;
            // Reset for the next connection; otherwise one AUTH would vouch for every later login.
            tls = false;
        } else if (c.rfind("PASS ", 0) == 0) {
            EXPECT_TRUE(c == "PASS " + side.password) << server << " got another account's password";
        } else if (c.rfind("CWD ", 0) == 0) {
            EXPECT_EQ(c, "CWD " + side.dir) << server;
        }
    }
    return logins;
}

TEST(AccountSwitch, EveryConnectionUsesOneAccount)
{
    test::TestCa ca;
    ca.TrustInThisProcess();
    test::FakeFtpServer plain;                                   // speaks no TLS
    test::FakeFtpServer secure(ca.ServerCert(), ca.ServerKey()); // TLS on AUTH
    plain.Start();
    secure.Start();
    const Side a{"user-a", "pass-a", "dir-a", false};
    const Side b{"user-b", "pass-b", "dir-b", true};

    AccountInEffect inEffect;
    const auto putA = [&] {
        test::PutInEffect(inEffect, plain.Host(), a.user, a.password, true, a.secure, a.dir, "http://a/", "a");
    };
    const auto putB = [&] {
        test::PutInEffect(inEffect, secure.Host(), b.user, b.password, true, b.secure, b.dir, "http://b/", "b");
    };
    // An account has to be in effect before the first drop runs, whatever the thread does by then.
    putA();

    std::atomic<bool> stop{false};
    std::thread switcher([&] {
        // Starts with B because A is already in effect, then alternates without pause while the
        // drops run.
        for (bool toB = true; !stop; toB = !toB) {
            toB ? putB() : putA();
            std::this_thread::yield();
        }
    });

    test::TempDir local;
    const std::string file = local / "f.txt";
    test::WriteFile(file, "x");
    Transports client;
    UploadJob job(client, inEffect);
    constexpr int kDrops = 40;
    int failed = 0;
    for (int i = 0; i < kDrops; ++i) {
        // A failed drop is noted without leaving the loop, so the thread is still stopped and
        // joined below; destroying a joinable std::thread would terminate the process.
        const UploadResult r = job.Run({file});
        if (!r.ok) {
            ++failed;
            ADD_FAILURE() << r.message;
        }
    }
    stop = true;
    switcher.join();

    EXPECT_EQ(failed, 0);
    const int loginsA = CheckConnections(plain.Commands(), a, "plain server");
    const int loginsB = CheckConnections(secure.Commands(), b, "secure server");
    // Every drop must log in exactly once, so the two counts add up to 40. How they split depends
    // on timing and is left open.
    EXPECT_EQ(loginsA + loginsB, kDrops);
}

} // namespace
} // namespace velmora

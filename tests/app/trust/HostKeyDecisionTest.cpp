// A host-key refusal that arrives after the key was trusted: only the very key the account's file
// holds now lets the drop go again without a question.
#include "app/trust/HostKeyDecision.h"

#include "accounts/AccountStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(HostKeyDecision, AlreadyTrustedOnlyTheKeyTheFileHoldsNow)
{
    test::TempDir home;
    test::ScopedEnv env("VELMORA_HOME", home.path());
    ListAccountNames();
    struct Case {
        const char* what;
        bool ssh;
        const char* host;    // the account's file now
        const char* hostKey; // the account's file now
        bool expected;
    };
    const Case cases[] = {
        {"nothing stored", true, "ssh.test:2222", "", false},
        {"the presented key stored meanwhile", true, "ssh.test:2222", "SHA256:new", true},
        {"another key stored", true, "ssh.test:2222", "SHA256:other", false},
        {"the account moved to another host", true, "other.test", "SHA256:new", false},
        {"no longer SFTP", false, "ssh.test:2222", "SHA256:new", false},
    };
    HostKeyQuestion question;
    question.account = "site";
    question.host = "ssh.test:2222";
    question.presented = {"ssh-ed25519", "SHA256:new"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerAccount a;
        a.name = "site";
        a.host = c.host;
        a.ssh = c.ssh;
        a.hostKey = c.hostKey;
        WriteAccount(a);
        EXPECT_EQ(HostKeyDecision(question).AlreadyTrusted(), c.expected);
    }
    question.account = "gone";
    EXPECT_FALSE(HostKeyDecision(question).AlreadyTrusted());
}

} // namespace
} // namespace velmora

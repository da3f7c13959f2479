// The account form without a window: a new account's defaults, and an edit that writes back
// every key the form has no field for, byte for byte, unless the edit changed what it belongs to.
#include "accounts/AccountForm.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class AccountFormTest : public testing::Test {
protected:
    // Listing creates the account folder as a side effect; WriteAccount does not create it and
    // would fail without it.
    void SetUp() override { ListAccountNames(); }

    // Declared before m_env, which takes its path: members are built in this order, and the
    // variable is restored before the folder object goes.
    test::TempDir m_home;
    test::ScopedEnv m_env{"VELMORA_HOME", m_home.path()};
};

TEST_F(AccountFormTest, NewAccountDefaults)
{
    AccountForm form;
    form.advanced().namePattern = "{random}"; // left from an earlier showing
    const AccountFields fields = form.Reset();
    EXPECT_EQ(fields.name, "ぼくのサーバー");
    EXPECT_EQ(fields.host, "ftp.example.com");
    EXPECT_EQ(fields.user, "boku");
    EXPECT_EQ(fields.password, "");
    EXPECT_EQ(fields.dir, "/public_html/tmp/");
    EXPECT_EQ(fields.url, "http://www.example.com/tmp/");
    EXPECT_FALSE(fields.passive);
    EXPECT_EQ(fields.protocol, Protocol::Ftp);
    // The pattern set above must not reach the new account, so Reset has to clear what the form
    // itself holds besides the fields it returns.
    const ServerAccount account = form.ToAccount(fields);
    EXPECT_TRUE(account.safeReplace);
    EXPECT_EQ(account.namePattern, "");
    EXPECT_FALSE(account.encodeAddress);
}

struct KeptCase {
    const char* label;
    ServerAccount stored;
};

// An account with every visible field filled, so that a case differs from the next just by its
// protocol and the keys it adds. The name is fixed because the tests load it back as "kept".
ServerAccount Stored(Protocol protocol)
{
    ServerAccount account;
    account.name = "kept";
    account.host = "ftp.example.jp:2121";
    account.user = "user";
    account.password = "kept-form-pw-4417";
    account.dir = "/www/";
    account.url = "https://example.jp/";
    account.passive = true;
    SetProtocol(account, protocol);
    return account;
}

std::vector<KeptCase> KeptCases()
{
    std::vector<KeptCase> cases;
    ServerAccount pinned = Stored(Protocol::Ftps);
    pinned.tlsPin = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
    cases.push_back({"pinned certificate", pinned});
    ServerAccount named = Stored(Protocol::Ftps);
    named.tlsName = "shared.example.net";
    // Off is the value that differs from the default, so losing it in an edit would show.
    named.safeReplace = false;
    cases.push_back({"certificate name, direct writes", named});
    ServerAccount published = Stored(Protocol::Ftp);
    published.namePattern = "{date}-{name}";
    published.encodeAddress = true;
    cases.push_back({"publishing keys", published});
    ServerAccount sftp = Stored(Protocol::Sftp);
    sftp.keyFile = "/home/u/.ssh/id_ed25519";
    sftp.hostKey = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    cases.push_back({"SFTP key and host key", sftp});
    return cases;
}

TEST_F(AccountFormTest, EditKeepsWhatTheFormDoesNotShow)
{
    for (const KeptCase& c : KeptCases()) {
        SCOPED_TRACE(c.label);
        WriteAccount(c.stored);
        // Read after the write and not built by hand: the cases share one file, which may still
        // hold keys from the case before. Comparing whole files also covers the encrypted
        // credentials, which must come out the same when nothing was edited.
        const std::string before = test::ReadFile(AccountFilePath("kept"));
        AccountForm form;
        form.Save(form.Load("kept"));
        EXPECT_EQ(test::ReadFile(AccountFilePath("kept")), before);
    }
}

// The pin and the certificate name belong to the server they were accepted for, so a changed host
// drops both. The name pattern and the replace setting belong to the account and stay.
TEST_F(AccountFormTest, AnotherHostIsAskedAboutAgain)
{
    ServerAccount stored = Stored(Protocol::Ftps);
    stored.tlsPin = "AB:CD";
    stored.tlsName = "shared.example.net";
    stored.namePattern = "{name}";
    stored.safeReplace = false;
    WriteAccount(stored);
    AccountForm form;
    AccountFields fields = form.Load("kept");
    fields.host = "ftp.other.jp";
    // ToAccount gives the result without saving, so the file on disk still describes the old host.
    const ServerAccount saved = form.ToAccount(fields);
    EXPECT_EQ(saved.tlsPin, "");
    EXPECT_EQ(saved.tlsName, "");
    EXPECT_EQ(saved.namePattern, "{name}");
    EXPECT_FALSE(saved.safeReplace);
}

TEST_F(AccountFormTest, FieldsAreWrittenAsTyped)
{
    AccountForm form;
    AccountFields fields = form.Reset();
    fields.name = "仕事";
    fields.host = "[::1]:2222";
    fields.user = "ユーザー";
    fields.password = "pa ss";
    fields.protocol = Protocol::Sftp;
    fields.passive = true;
    form.Save(fields);
    // Read back through the store and not the form, so the check covers what reached the file.
    const ServerAccount read = ReadAccount("仕事");
    EXPECT_EQ(read.host, "[::1]:2222");
    EXPECT_EQ(read.user, "ユーザー");
    EXPECT_TRUE(read.password == "pa ss"); // not printed on failure
    EXPECT_EQ(ProtocolOf(read), Protocol::Sftp);
    EXPECT_TRUE(read.passive);
    // Not edited above, so it still has the default that Reset gave.
    EXPECT_EQ(read.dir, "/public_html/tmp/");
}

} // namespace
} // namespace velmora

// Activating an account from its file: the login goes to the server as the file's bytes, and
// credentials that would break a command line are refused before anything is sent.
#include "app/upload/Activation.h"
#include "InEffect.h"
#include "accounts/AccountConfig.h"
#include "accounts/AccountStore.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "crypto/BF2B64Text.h"
#include "net/ftp/FtpClient.h"
#include "platform/Error.h"
#include "platform/TextEncoding.h"
#include "support/FakeFtpServer.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

class ActivationTest : public testing::Test {
protected:
    void SetUp() override { ListAccountNames(); } // makes the account folder

    // An account file as another program may write it: any bytes encrypted as user and password.
    void WriteRawAccount(const std::string& name, const std::string& user, const std::string& password)
    {
        std::string id, pass;
        EncryptText(AccountKeyId(), user, id, AccountIV());
        EncryptText(AccountKeyPass(), password, pass, AccountIV());
        std::filesystem::create_directories(m_home / "Server");
        test::WriteFile(m_home / ("Server/" + name + ".ini"), "[Account]\r\nhost=127.0.0.1:1\r\nid=" + id +
                                                                  "\r\npass=" + pass +
                                                                  "\r\npassive=1\r\nSFTP=0\r\ndir=d\r\nurl=u\r\n");
    }

    test::TempDir m_home;
    test::ScopedEnv m_env{"VELMORA_HOME", m_home.path()};
    test::TempDir m_local;
};

// A Japanese user name and password log in to a server set up with their Shift-JIS bytes, as
// accounts written by earlier copies of the program always have.
TEST_F(ActivationTest, LoginSendsTheShiftJisBytesTheFileHolds)
{
    const std::string user = "山田ユーザー";
    const std::string password = "秘密のパス①";
    test::PyftpdServer server(std::nullopt, false,
                              test::ByteLogin{Utf8ToAnsi(user).value(), Utf8ToAnsi(password).value()});
    ServerAccount account;
    account.name = "日本語";
    account.host = server.Host();
    account.user = user;
    account.password = password;
    account.passive = true;
    account.dir = "/";
    account.url = "http://example.jp/";
    WriteAccount(account);

    AccountInEffect inEffect;
    ASSERT_TRUE(ActivateAccount(inEffect, "日本語"));
    const std::string file = m_local / "a.txt";
    test::WriteFile(file, "abc");
    Transports client;
    const UploadResult r = UploadJob(client, inEffect).Run({file});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(test::ReadFile(server.Root() + "/a.txt"), "abc");
}

struct BadLogin {
    const char* what;
    std::string user;
    std::string password;
    const char* field;
};

const std::vector<BadLogin> kBadLogins = {
    {"CR in the user name", "us\rer", "secret-1", "ユーザー名"},
    {"LF in the user name", "us\ner", "secret-1", "ユーザー名"},
    {"NUL in the user name", std::string("us\0er", 6), "secret-1", "ユーザー名"},
    {"CR LF and a command in the password", "user", "secret-1\r\nDELE index.html", "パスワード"},
    {"NUL in the password", "user", std::string("secret-1\0", 9), "パスワード"},
    {"LF alone as the password", "user", "\n", "パスワード"},
};

TEST_F(ActivationTest, LineBreaksAndNulInCredentialsAreRefusedNamingTheAccount)
{
    ServerAccount good;
    good.name = "good";
    good.host = "good.example:2121";
    good.user = "good-user";
    good.password = "good-pass";
    WriteAccount(good);
    for (const BadLogin& bad : kBadLogins) {
        SCOPED_TRACE(bad.what);
        AccountInEffect inEffect;
        ASSERT_TRUE(ActivateAccount(inEffect, "good"));
        WriteRawAccount("壊れた", bad.user, bad.password);
        try {
            ActivateAccount(inEffect, "壊れた");
            ADD_FAILURE() << "activated";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("壊れた"), std::string::npos) << message;
            EXPECT_NE(message.find(bad.field), std::string::npos) << message;
            EXPECT_EQ(message.find("secret-1"), std::string::npos) << "the message shows the password";
        }
        // The account in effect stays the previous one, whole.
        EXPECT_EQ(inEffect.name(), "good");
        EXPECT_EQ(inEffect.connection().host, "good.example:2121");
        EXPECT_EQ(inEffect.connection().user, "good-user");
        EXPECT_EQ(inEffect.connection().password, "good-pass");
    }
}

// The upload checks too (an account put in effect by other means): nothing reaches the server.
TEST_F(ActivationTest, AnUploadWithSuchCredentialsSendsNothing)
{
    test::FakeFtpServer server;
    server.Start();
    const std::string file = m_local / "a.txt";
    test::WriteFile(file, "abc");
    for (const BadLogin& bad : kBadLogins) {
        SCOPED_TRACE(bad.what);
        AccountInEffect inEffect;
        test::PutInEffect(inEffect, server.Host(), bad.user, bad.password, true, false, "d", "u", "壊れた");
        Transports client;
        const UploadResult r = UploadJob(client, inEffect).Run({file});
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("壊れた"), std::string::npos) << r.message;
    }
    EXPECT_TRUE(server.Commands().empty());
}

} // namespace
} // namespace velmora

// An account written in one replacement of its file gives exactly the bytes that the seven keys
// written one after the other give, over files of every shape.
#include "accounts/AccountConfig.h"
#include "accounts/AccountStore.h"
#include "crypto/BF2B64Text.h"
#include "platform/IniFile.h"
#include "platform/TextEncoding.h"
#include "support/IniSamples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

// Gives the text a credential key holds in the file: turned from UTF-8 into ANSI first, then
// encrypted. Bytes can be compared only because the same key, text and AccountIV() give the same
// result each time.
std::string Encrypted(const std::string& key, const std::string& utf8)
{
    std::string text;
    EncryptText(key, Utf8ToAnsi(utf8).value(), text, AccountIV());
    return text;
}

TEST(AccountWriteBytes, OneReplacementGivesTheBytesOfSevenWrites)
{
    test::TempDir home;
    test::ScopedEnv env("VELMORA_HOME", home.path());
    ListAccountNames(); // makes the account folder
    ServerAccount account;
    account.name = "table";
    account.host = "ftp.example.jp:2121";
    account.user = "ユーザー";
    account.password = "pass word";
    // One flag on and one off, so both written forms of a bool are compared.
    account.passive = true;
    account.secure = false;
    account.dir = "/public_html/日本";
    account.url = "http://example.jp/~u/";
    const std::string reference = home / "reference.ini";

    for (const test::IniSample& sample : test::IniSamples("Account", "host", "pass", "url")) {
        SCOPED_TRACE(sample.what);
        const std::string path = AccountFilePath("table");
        // The files of the last round go first. A sample without bytes leaves both missing, so in
        // that round each writer starts from no file at all.
        std::filesystem::remove(path);
        std::filesystem::remove(reference);
        if (sample.bytes) {
            test::WriteFile(path, *sample.bytes);
            test::WriteFile(reference, *sample.bytes);
        }
        IniFile ini(reference);
        // These calls make the expected result, so their order counts wherever a sample lacks some
        // of the keys. Only id and pass go through Encrypted, each with its own key.
        ini.WriteString("Account", "host", account.host);
        ini.WriteString("Account", "id", Encrypted(AccountKeyId(), account.user));
        ini.WriteString("Account", "pass", Encrypted(AccountKeyPass(), account.password));
        ini.WriteBool("Account", "passive", account.passive);
        ini.WriteBool("Account", "SFTP", account.secure);
        ini.WriteString("Account", "dir", account.dir);
        ini.WriteString("Account", "url", account.url);

        WriteAccount(account);
        EXPECT_EQ(test::ReadFile(path), test::ReadFile(reference));
    }
}

} // namespace
} // namespace velmora

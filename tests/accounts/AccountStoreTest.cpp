// OpenSSL's own Blowfish is the independent reference that the keys and the IV's byte order are
// what files written elsewhere use; its low-level calls are deprecated in OpenSSL 3.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "accounts/AccountStore.h"
#include "accounts/AccountConfig.h"

#include "crypto/BF2B64Text.h"
#include "platform/Error.h"
#include "platform/IniText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::ReadFile;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;
using velmora::test::WriteFile;

namespace {

// The defaults every copy of the program uses; files written under them must stay readable.
const std::string kDefaultKeyId = "Hq4Tz7mWkd2XbN9vRs$Lp3#Ej6GyUo1FcA8wVi5Qh$Ze0Mx#Bn7Tg2";
const std::string kDefaultKeyPass = "Kw5Dm2Pr8Vt#Lz1Qx7Ns4Hb$Yj9Ge3Cu6Fa0Wi#Om5Rk8Te$Bp2Xvh";
const std::string kDefaultIV = "Velmora1";

// The keys can differ from build to build. A test that decrypts with the constants above can hold
// just when the program uses the same ones, so it asks here first and skips otherwise.
bool BuiltWithDefaultKeys()
{
    // The IV is a number whose lowest byte is the first character of the text: "V" is 0x56, the
    // last two digits.
    return AccountKeyId() == kDefaultKeyId && AccountKeyPass() == kDefaultKeyPass && AccountIV() == 0x3161726F6D6C6556u;
}

// Blowfish-CBC decryption of a Base64 value by OpenSSL, padding (count bytes) removed.
std::string OpenSslDecrypt(const std::string& key, const std::string& base64, const std::string& iv)
{
    // Decoding turns four characters into three bytes, so a buffer as long as the Base64 text is
    // large enough.
    std::vector<unsigned char> cipher(base64.size());
    int n = EVP_DecodeBlock(cipher.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                            static_cast<int>(base64.size()));
    // An 8-byte block is 12 characters ending in one "=": DecodeBlock reports 9 bytes, and taking
    // off the one "=" leaves 8. Its -1 for malformed text stays negative here and is caught by the
    // next check.
    n -= static_cast<int>(base64.size() - base64.find_last_not_of('=') - 1); // DecodeBlock counts "=" as bytes
    if (n <= 0 || n % 8 != 0)
        return "(not whole blocks)";
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
    // A copy, because BF_cbc_encrypt changes the vector as it goes. The array has one cipher
    // block, so iv must be exactly 8 characters long.
    unsigned char ivec[8];
    std::copy(iv.begin(), iv.end(), ivec);
    std::string plain(static_cast<std::size_t>(n), '\0');
    BF_cbc_encrypt(cipher.data(), reinterpret_cast<unsigned char*>(plain.data()), n, &schedule, ivec, BF_DECRYPT);
    // The last byte tells how many bytes were added, from 1 to 8. Text that already fills whole
    // blocks gets 8 more, so there is padding to remove in every valid value; four bytes of text
    // end in four bytes of value 4. At least one block was decrypted, so back() has a byte to
    // read.
    const auto pad = static_cast<unsigned char>(plain.back());
    if (pad < 1 || pad > 8)
        return "(bad padding)";
    plain.resize(plain.size() - pad);
    return plain;
}

// Gives the message of a thrown Error, or "(no error)" so that a missing throw shows up in a
// comparison. Another type of exception is not caught and fails the test by itself.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

// Every path below a folder, for "nothing was written anywhere".
std::set<std::string> Tree(const std::string& folder)
{
    // A set, so two snapshots compare equal whatever order the directory was walked in. It holds
    // names of files and folders, not their contents.
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.insert(entry.path().string());
    return paths;
}

// Gives each test its own home through VELMORA_HOME. The members depend on each other in the order
// they are declared: root, home path, variable. SetUp makes the home but not Server/ in it, so a
// test that writes accounts calls ListAccountNames first, and tests about the missing folder do
// not.
class AccountStore : public ::testing::Test {
protected:
    TempDir m_root;
    std::string m_home = m_root / "home/program/";
    ScopedEnv m_env{"VELMORA_HOME", m_home};

    void SetUp() override { std::filesystem::create_directories(m_home); }
    std::string Server() const { return m_home + "Server/"; }
};

// The Japanese text has to pass through Shift-JIS and back, and passive is set to true so that a
// value read as a default would be noticed.
ServerAccount Sample(const std::string& name)
{
    ServerAccount a;
    a.name = name;
    a.host = "ftp.example.jp:2121";
    a.user = "山田";
    a.password = "p@ss word";
    a.passive = true;
    a.secure = false;
    a.dir = "/public_html/アップ";
    a.url = "http://example.jp/アップ/";
    return a;
}

// Compares the name and the seven original keys; keys added to the format later are not looked at
// here.
void ExpectSame(const ServerAccount& a, const ServerAccount& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.host, b.host);
    EXPECT_EQ(a.user, b.user);
    EXPECT_EQ(a.password, b.password);
    EXPECT_EQ(a.passive, b.passive);
    EXPECT_EQ(a.secure, b.secure);
    EXPECT_EQ(a.dir, b.dir);
    EXPECT_EQ(a.url, b.url);
}

} // namespace

TEST_F(AccountStore, ListingCreatesTheFolderAndLeavesTheCurrentDirectory)
{
    const auto before = std::filesystem::current_path();
    EXPECT_TRUE(ListAccountNames().empty());
    EXPECT_TRUE(std::filesystem::is_directory(Server()));
    EXPECT_EQ(std::filesystem::current_path(), before);
}

// Asking whether there is any account makes no folder; making it gives an owner-only folder once.
TEST_F(AccountStore, OnlyMakingTheFolderMakesIt)
{
    EXPECT_TRUE(ListAccountNamesWithoutCreating().empty());
    EXPECT_FALSE(std::filesystem::exists(Server()));
    // The result tells whether this call made the folder, hence true here and false on the second
    // call below.
    EXPECT_TRUE(MakeAccountFolder());
    struct stat st {};
    ASSERT_EQ(::stat(Server().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_FALSE(MakeAccountFolder());
    WriteAccount(Sample("first"));
    EXPECT_EQ(ListAccountNamesWithoutCreating(), std::vector<std::string>{"first"});
}

// The folders that hold the credentials are the owner's alone, whatever the umask says: the
// configuration folder named by VELMORA_HOME (and its missing parents) and Server/ in it.
TEST(AccountFolders, AreCreatedOwnerOnlyWhateverTheUmask)
{
    // 0277 is the hard case: a folder asked for with 0700 under it would come out as 0500, without
    // write permission for the owner. Passing needs the mode to be set apart from the creation.
    for (const mode_t mask : {0000, 0022, 0277}) {
        SCOPED_TRACE(mask);
        TempDir root;
        const std::string home = root / "new/velmora/";
        const ScopedEnv env("VELMORA_HOME", home);
        // The umask belongs to the whole process. It is put back right after the listing and
        // before the assertions, since a failed ASSERT leaves the test at once and would pass the
        // mask on to later tests.
        const mode_t old = ::umask(mask);
        ListAccountNames();
        ::umask(old);
        for (const std::string& folder : {root / "new", home, home + "Server"}) {
            struct stat st {};
            ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
        }
    }
}

// An account file that is no INI file is refused by name: a FIFO is not waited for, a huge file
// not read.
TEST_F(AccountStore, AFifoOrAHugeFileInPlaceOfAnAccountIsRefusedByName)
{
    ListAccountNames();
    const std::string path = Server() + "a.ini";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test. The other file is a valid account followed by 2 MiB of semicolons,
    // so its size is the reason for refusing it.
    for (const bool fifo : {true, false}) {
        std::filesystem::remove(path);
        if (fifo)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            WriteFile(path, "[Account]\r\nhost=h\r\n" + std::string(2 << 20, ';'));
        const std::string message = ErrorOf([] { ReadAccount("a"); });
        // rfind with position 0 tests for a prefix: the message has to begin with the full path.
        EXPECT_EQ(message.rfind(path + " は", 0), 0u) << message;
    }
}

TEST_F(AccountStore, AnExistingFolderUnderAnotherCaseIsUsed)
{
    std::filesystem::create_directory(m_home + "server");
    WriteFile(m_home + "server/a.ini", "");
    EXPECT_EQ(AccountDir(), m_home + "server/");
    EXPECT_EQ(ListAccountNames(), std::vector<std::string>{"a"});
    // The exact tree shows that no second folder "Server" was made beside "server".
    EXPECT_EQ(Tree(m_home), (std::set<std::string>{m_home + "server", m_home + "server/a.ini"}));
}

TEST_F(AccountStore, ListingTakesPlainIniFilesInCaseInsensitiveOrder)
{
    std::filesystem::create_directory(Server());
    for (const char* file :
         {"b.ini", "A.ini", "c.INI", ".ini", "a.b.ini", "_u.ini", "r.ini", "notes.txt", ".h.ini", "ini", "d.ini.bak"})
        WriteFile(Server() + file, "");
    ::chmod((Server() + "r.ini").c_str(), 0444);
    std::filesystem::create_directory(Server() + "x.ini");
    std::filesystem::create_symlink(Server() + "b.ini", Server() + "link.ini");
    std::filesystem::create_symlink(Server() + "x.ini", Server() + "dirlink.ini");
    // ".ini" is the account with the empty name, and "c.INI" counts in spite of its letter case.
    // Hidden files, other extensions, the folder x.ini and the link to it are left out, while the
    // link to a file is listed. The order matches the lower-cased file names with their extension:
    // "a.b.ini" comes before "a.ini" because "b" sorts before "i".
    EXPECT_EQ(ListAccountNames(), (std::vector<std::string>{"", "_u", "a.b", "A", "b", "c", "link", "r"}));
}

TEST_F(AccountStore, AnAccountComesBackAsWritten)
{
    ListAccountNames();
    const ServerAccount written = Sample("仕事");
    WriteAccount(written);
    ExpectSame(ReadAccount("仕事"), written);
    struct stat st {};
    ASSERT_EQ(::stat(AccountFilePath("仕事").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "other users do not read credentials";

    // The empty name is a valid account, stored as ".ini", and its empty credentials must come
    // back empty too.
    ServerAccount empty;
    empty.name = "";
    WriteAccount(empty);
    ExpectSame(ReadAccount(""), empty);
    EXPECT_EQ(ListAccountNames(), (std::vector<std::string>{"", "仕事"}));
}

TEST_F(AccountStore, TheFileHoldsTheSevenKeysInOrderAndTheCredentialsDecryptUnderTheDefaults)
{
    if (!BuiltWithDefaultKeys())
        GTEST_SKIP() << "built with other account keys";
    ListAccountNames();
    ServerAccount a = Sample("office");
    a.password = "";
    WriteAccount(a);
    const std::string file = ReadFile(Server() + "office.ini");
    // The encrypted values are taken from the file itself to check the layout around them, then
    // decrypted separately below. A wrong layout and a wrong cipher therefore fail in different
    // places.
    const std::string id = ini::FindValue(file, "Account", "id").value();
    const std::string pass = ini::FindValue(file, "Account", "pass").value();
    EXPECT_EQ(file, "[Account]\r\nhost=ftp.example.jp:2121\r\nid=" + id + "\r\npass=" + pass +
                        "\r\npassive=1\r\nSFTP=0\r\ndir=/public_html/\x83\x41\x83\x62\x83\x76\r\n"
                        "url=http://example.jp/\x83\x41\x83\x62\x83\x76/\r\n");
    EXPECT_EQ(OpenSslDecrypt(kDefaultKeyId, id, kDefaultIV), "\x8E\x52\x93\x63"); // "山田" in Shift-JIS
    // Eight bytes of padding make one block, and 8 bytes are 12 characters in Base64.
    EXPECT_EQ(pass.size(), 12u) << "an empty password is still one cipher block";
    EXPECT_EQ(OpenSslDecrypt(kDefaultKeyPass, pass, kDefaultIV), "");
}

// A missing file is no error: the account has its name and defaults. In the second file id stands
// in another section and must not be picked up as the account's.
TEST_F(AccountStore, MissingFileOrKeysReadAsDefaults)
{
    ListAccountNames();
    ServerAccount expected;
    expected.name = "none";
    ExpectSame(ReadAccount("none"), expected);
    WriteFile(Server() + "some.ini", "[Account]\r\nhost=h\r\n[Other]\r\nid=x\r\n");
    expected.name = "some";
    expected.host = "h";
    ExpectSame(ReadAccount("some"), expected);
}

// A flag is on when its text is a number other than zero, with hexadecimal accepted after "0x" or
// "$". Words, "true" included, and an empty value are off.
TEST_F(AccountStore, StoredValueForms)
{
    ListAccountNames();
    struct Case {
        const char* stored;
        bool flag;
    } cases[] = {{"1", true},  {"2", true},    {"0x1", true},   {"$10", true},
                 {"0", false}, {"yes", false}, {"true", false}, {"", false}};
    for (const Case& c : cases) {
        WriteFile(Server() + "f.ini",
                  std::string("[Account]\r\npassive=") + c.stored + "\r\nSFTP=" + c.stored + "\r\n");
        const ServerAccount a = ReadAccount("f");
        EXPECT_EQ(a.passive, c.flag) << c.stored;
        EXPECT_EQ(a.secure, c.flag) << c.stored;
    }
    WriteFile(Server() + "f.ini", "[Account]\r\ndir=" + std::string(3000, 'd') + "\r\n");
    // A longer value is cut to 2047 bytes without an error.
    EXPECT_EQ(ReadAccount("f").dir, std::string(2047, 'd'));
}

TEST_F(AccountStore, WritingKeepsOtherKeysAndSectionsInPlace)
{
    ListAccountNames();
    WriteFile(Server() + "k.ini", "; kept\r\n[Account]\r\nhost=old\r\nnote=mine\r\n[Extra]\r\nx=1\r\n");
    ServerAccount a = Sample("k");
    WriteAccount(a);
    const std::string file = ReadFile(Server() + "k.ini");
    // host is replaced where it stood, and note keeps its place after it. The keys the file lacked
    // are added at the end of [Account], so url comes directly before [Extra].
    EXPECT_EQ(file.rfind("; kept\r\n[Account]\r\nhost=ftp.example.jp:2121\r\nnote=mine\r\nid=", 0), 0u) << file;
    EXPECT_NE(file.find("url=http://example.jp/\x83\x41\x83\x62\x83\x76/\r\n[Extra]\r\nx=1\r\n"), std::string::npos)
        << file;
    ExpectSame(ReadAccount("k"), a);
}

TEST_F(AccountStore, NamesDifferingOnlyInCaseAreOneAccount)
{
    ListAccountNames();
    WriteAccount(Sample("Office"));
    // The lookup ignores letter case but returns the name as it is on disk, so the write as
    // "OFFICE" below goes into Office.ini and does not create a second file.
    EXPECT_EQ(AccountFilePath("office"), Server() + "Office.ini");
    ServerAccount other = Sample("OFFICE");
    other.host = "second";
    WriteAccount(other);
    EXPECT_EQ(ListAccountNames(), std::vector<std::string>{"Office"});
    EXPECT_EQ(ReadAccount("office").host, "second");
    DeleteAccount("oFFice");
    EXPECT_TRUE(ListAccountNames().empty());
}

TEST_F(AccountStore, ANameThatLeavesTheFolderWritesAndDeletesNothingAnywhere)
{
    ListAccountNames();
    // Real targets outside the folder: from Server/, the name "../x" leads to x.ini and
    // "../settings" to settings.ini. Without them a delete that went astray would leave no trace.
    WriteFile(m_home + "settings.ini", "[General]\r\n");
    WriteFile(m_home + "x.ini", "[Account]\r\nhost=outside\r\n");
    const auto before = Tree(m_root.path());
    // The names cover both slashes, a drive prefix, an absolute path and a NUL. The NUL one needs
    // its length given, as the literal would otherwise end at "a".
    const std::string names[] = {"../x", "..\\x", "../../x", "a/b", "c:x", std::string("a\0b", 3), "/tmp/x"};
    for (const std::string& name : names) {
        ServerAccount a = Sample(name);
        const std::string shown = name.find('\0') == std::string::npos ? name : "a\\0b";
        EXPECT_EQ(ErrorOf([&] { WriteAccount(a); }), Server() + shown + ".ini に書き込めません");
        EXPECT_NE(ErrorOf([&] { ReadAccount(name); }), "(no error)");
        // Deleting reports nothing even for such a name, so its effect is checked by comparing the
        // trees at the end.
        DeleteAccount(name);
    }
    DeleteAccount("../settings");
    EXPECT_EQ(Tree(m_root.path()), before);
}

// Listing skips files that begin with a dot, so an account saved like this would not appear in the
// list again.
TEST_F(AccountStore, ADotNameWouldBeHiddenAndIsRefused)
{
    ListAccountNames();
    EXPECT_EQ(ErrorOf([&] { WriteAccount(Sample(".secret")); }), Server() + ".secret.ini に書き込めません");
    EXPECT_TRUE(std::filesystem::is_empty(Server()));
}

TEST_F(AccountStore, AWriteFailureNamesTheFile)
{
    // No account folder: the write fails, and nothing is created.
    EXPECT_EQ(ErrorOf([&] { WriteAccount(Sample("a")); }), Server() + "a.ini に書き込めません");
    EXPECT_FALSE(std::filesystem::exists(Server()));
}

TEST_F(AccountStore, TextShiftJisCannotHoldWritesNoKeyAtAll)
{
    ListAccountNames();
    struct Case {
        const char* key;
        void (*spoil)(ServerAccount&);
    } cases[] = {
        {"host", [](ServerAccount& a) { a.host = "\xF0\x9F\x98\x80.example"; }},
        {"id", [](ServerAccount& a) { a.user = "caf\xC3\xA9"; }},
        {"pass", [](ServerAccount& a) { a.password = "\xF0\x9F\x94\x91"; }},
        {"dir", [](ServerAccount& a) { a.dir = "a\r\nb"; }},
        {"url", [](ServerAccount& a) { a.url = "\xC3\xA9"; }},
    };
    // Each case runs against a missing file and an existing one. The url case matters most: it is
    // the last of the seven keys, so an unchanged host=before shows that all values are converted
    // before the first is stored.
    WriteFile(Server() + "old.ini", "[Account]\r\nhost=before\r\n");
    for (const Case& c : cases) {
        for (const char* name : {"new", "old"}) {
            ServerAccount a = Sample(name);
            c.spoil(a);
            const std::string error = ErrorOf([&] { WriteAccount(a); });
            EXPECT_NE(error.find(std::string("「") + c.key + "」"), std::string::npos) << error;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Server() + "new.ini"));
    EXPECT_EQ(ReadFile(Server() + "old.ini"), "[Account]\r\nhost=before\r\n");
}

TEST_F(AccountStore, CredentialsThatDoNotDecryptRaiseAnErrorNamingTheKey)
{
    ListAccountNames();
    WriteFile(Server() + "cut.ini", "[Account]\r\nid=AAAAAAAAAAAAAAAA\r\n"); // 12 bytes: not whole blocks
    // The message has to name the file and the key, and keep the text of the cipher's own failure.
    const std::string error = ErrorOf([&] { ReadAccount("cut"); });
    EXPECT_NE(error.find(Server() + "cut.ini"), std::string::npos) << error;
    EXPECT_NE(error.find("「id」"), std::string::npos) << error;
    EXPECT_NE(error.find("Assertion failure"), std::string::npos) << error;
}

TEST_F(AccountStore, DecryptedBytesThatAreNotShiftJisReadAsReplacementCharacters)
{
    ListAccountNames();
    // What a file written under other keys gives: bytes that are no Shift-JIS text.
    std::string id;
    // Encrypted under the program's own keys, so decryption succeeds and just the text conversion
    // meets the bad byte. The literal is split because "b" would otherwise be read as another
    // hexadecimal digit of \x80.
    EncryptText(AccountKeyId(),
                "a\x80"
                "b",
                id, AccountIV());
    WriteFile(Server() + "odd.ini", "[Account]\r\nid=" + id + "\r\n");
    ServerAccount a = ReadAccount("odd");
    EXPECT_EQ(a.user, "a\xEF\xBF\xBD"
                      "b");
    // Written back unchanged it would lose the original bytes: refused, and the file stays.
    const std::string before = ReadFile(Server() + "odd.ini");
    // The replacement character U+FFFD has no Shift-JIS form, so writing the account fails at id
    // before the file is touched.
    EXPECT_NE(ErrorOf([&] { WriteAccount(a); }).find("「id」"), std::string::npos);
    EXPECT_EQ(ReadFile(Server() + "odd.ini"), before);
}

TEST_F(AccountStore, DeletingRemovesTheAccountAndIgnoresFailure)
{
    ListAccountNames();
    WriteAccount(Sample("a"));
    WriteAccount(Sample("b"));
    DeleteAccount("a");
    // The file is gone by now, and "never" did not exist at all: neither call may throw or touch
    // "b".
    DeleteAccount("a");
    DeleteAccount("never");
    EXPECT_EQ(ListAccountNames(), std::vector<std::string>{"b"});
}

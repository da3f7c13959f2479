// Stored names and addresses of a drop against real servers: the account's name pattern gives
// each file its own name, the address names exactly what the server stored, percent-encoded
// when the account asks.
#include "Sites.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "support/FaultProxy.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <set>

namespace velmora {
namespace {

using test::ReadFile;
using test::Site;
using test::SiteKind;
using test::WriteFile;

constexpr char kPrefix[] = "https://example.jp/";

// The address lines of a result, the prefix taken off each.
std::vector<std::string> NamesIn(const std::string& addressText)
{
    std::vector<std::string> names;
    for (std::size_t at = 0, end; (end = addressText.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = addressText.substr(at, end - at);
        EXPECT_EQ(line.rfind(kPrefix, 0), 0u) << line;
        names.push_back(line.substr(sizeof kPrefix - 1));
    }
    return names;
}

// The names in a folder on disk (the server's side).
std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string PercentDecoded(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

class PublishedNames : public testing::TestWithParam<SiteKind> {
protected:
    std::string File(const std::string& relative, const std::string& bytes) { return m_local.File(relative, bytes); }

    test::TempDir m_local;
    AccountInEffect m_state;
    Transports m_clients;
};

// The same file dropped twice, and two files of one own name in one drop: every file gets a
// name of its own, and each address names the file the server holds.
TEST_P(PublishedNames, ARandomPatternGivesEachFileItsOwnName)
{
    const Site site(GetParam());
    site.PutInEffect(m_state, true, {}, [](ServerAccount& a) { a.namePattern = "{stem}-{random}{ext}"; });
    const std::string shot = File("a/shot.png", test::PatternBytes(70000, 1));
    const std::string other = File("b/shot.png", "another shot");
    UploadJob job(m_clients, m_state);

    std::vector<std::string> names;
    for (const std::vector<std::string>& drop : {std::vector<std::string>{shot}, {shot, other}}) {
        const UploadResult r = job.Run(drop);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.storedFiles, drop);
        for (const std::string& name : NamesIn(r.addressText))
            names.push_back(name);
    }
    ASSERT_EQ(names.size(), 3u);
    const std::regex form("shot-[a-z0-9]{8}\\.png");
    for (const std::string& name : names)
        EXPECT_TRUE(std::regex_match(name, form)) << name;
    EXPECT_EQ(Listing(site.Root()), std::set<std::string>(names.begin(), names.end()))
        << "three names, and no part file left";
    EXPECT_TRUE(ReadFile(site.Root() + names[0]) == test::PatternBytes(70000, 1));
    EXPECT_TRUE(ReadFile(site.Root() + names[1]) == test::PatternBytes(70000, 1));
    EXPECT_EQ(ReadFile(site.Root() + names[2]), "another shot");
}

// With EncodeAddress the name part is percent-encoded from the bytes the server stored, so the
// address, decoded, is the name on the server's disk.
TEST_P(PublishedNames, AnEncodedAddressNamesTheStoredBytes)
{
    const Site site(GetParam());
    site.PutInEffect(m_state, true, {}, [](ServerAccount& a) {
        a.namePattern = "{stem}{ext}";
        a.encodeAddress = true;
    });
    const std::string photo = File("写真 1.png", "png");
    UploadJob job(m_clients, m_state);
    const UploadResult r = job.Run({photo});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.addressText, std::string(kPrefix) + "%E5%86%99%E7%9C%9F%201.png\r\n");
    EXPECT_EQ(ReadFile(site.Root() + PercentDecoded(NamesIn(r.addressText).at(0))), "png");
}

// A connection cut in the middle of a file: the new connection continues the part file of the
// name drawn for it, so the file arrives once, under one name, and little more than once over the
// wire.
TEST_P(PublishedNames, ARetryKeepsTheNameDrawnForTheFile)
{
    const Site site(GetParam());
    constexpr std::uint64_t kSize = 32 << 20;
    const std::string bytes = test::PatternBytes(kSize, 4);
    const std::string path = File("big.bin", bytes);
    test::FaultProxy proxy(site.Host(), site.Ssh() ? test::FaultProxy::Mode::Plain : test::FaultProxy::Mode::Ftp,
                           {kSize / 2});
    site.PutInEffect(m_state, true, proxy.Host(), [](ServerAccount& a) { a.namePattern = "{stem}-{random}{ext}"; });
    UploadJob job(m_clients, m_state);
    job.SetRetry(UploadJob::Retry{3, {std::chrono::milliseconds(0)}});
    const UploadResult r = job.Run({path});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(proxy.Cuts(), 1);
    const std::vector<std::string> names = NamesIn(r.addressText);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(Listing(site.Root()), std::set<std::string>{names[0]}) << "one file, no part file of another name";
    EXPECT_TRUE(ReadFile(site.Root() + names[0]) == bytes);
    EXPECT_LT(proxy.Forwarded(), kSize + kSize / 4) << "the file was sent again from its start";
}

INSTANTIATE_TEST_SUITE_P(Servers, PublishedNames, testing::Values(SiteKind::Vsftpd, SiteKind::Pyftpd, SiteKind::Sshd),
                         testing::PrintToStringParamName());

class PublishedNamesFtp : public testing::Test {
protected:
    std::string File(const std::string& relative, const std::string& bytes) { return m_local.File(relative, bytes); }

    void Activate(const test::RealFtpServer& server, const std::string& pattern, bool encode)
    {
        ServerAccount account;
        account.name = "site";
        account.host = server.Host();
        account.passive = true;
        account.dir = ".";
        account.url = kPrefix;
        account.namePattern = pattern;
        account.encodeAddress = encode;
        LoginBytes login;
        login.user = server.User();
        login.password = server.Password();
        m_state.SetAccount(account, login);
    }

    test::TempDir m_local;
    AccountInEffect m_state;
    Transports m_clients;
};

// A server that does not speak UTF-8 stores the Shift-JIS bytes of the name; the encoded address
// carries those, the plain one the name as the user reads it.
TEST_F(PublishedNamesFtp, AddressesOfAServerWithoutUtf8)
{
    test::VsftpdServer server(std::nullopt, false);
    const std::string photo = File("写真 1.png", "png");
    struct Case {
        bool encode;
        const char* address;
    };
    for (const Case& c : {Case{true, "%8E%CA%90%5E%201.png"}, Case{false, "写真 1.png"}}) {
        SCOPED_TRACE(c.address);
        Activate(server, "", c.encode);
        UploadJob job(m_clients, m_state);
        const UploadResult r = job.Run({photo});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.addressText, std::string(kPrefix) + c.address + "\r\n");
        EXPECT_EQ(Listing(server.Root()), std::set<std::string>{"\x8e\xca\x90\x5e 1.png"});
    }
}

// Files of one drop that the pattern gives one name: the first is stored, the later ones are not
// sent and are named, with the name they would have had.
TEST_F(PublishedNamesFtp, FilesThePatternGivesOneNameAreNotSentTwice)
{
    test::VsftpdServer server;
    const std::string x = File("x.png", "x");
    const std::string y = File("y.png", "y");
    const std::string z = File("sub/x.png", "sub x");
    struct Case {
        const char* pattern;
        std::vector<std::string> drop;
        std::set<std::string> stored; // "name=content"
        std::vector<std::string> refused;
    };
    const Case cases[] = {
        {"latest.png", {x, y}, {"latest.png=x"}, {y + " (latest.png)"}},
        {"{stem}.jpg", {x, y, z}, {"x.jpg=x", "y.jpg=y"}, {z + " (x.jpg)"}},
        {"{stem}-{random}{ext}", {x, z}, {}, {}}, // two names; checked by the count below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        for (const std::string& name : Listing(server.Root()))
            std::filesystem::remove(server.Root() + "/" + name);
        Activate(server, c.pattern, false);
        UploadJob job(m_clients, m_state);
        const UploadResult r = job.Run(c.drop);
        EXPECT_EQ(r.ok, c.refused.empty()) << r.message;
        for (const std::string& refused : c.refused)
            EXPECT_NE(r.message.find(refused), std::string::npos) << r.message;
        std::set<std::string> stored;
        for (const std::string& name : Listing(server.Root()))
            stored.insert(name + "=" + ReadFile(server.Root() + "/" + name));
        if (c.refused.empty())
            EXPECT_EQ(stored.size(), c.drop.size());
        else
            EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(NamesIn(r.addressText).size(), r.storedFiles.size());
    }
}

// A name that was no file when the drop came but is one when its turn comes is sent as any
// other, named then, and never onto the name of a file of the same drop.
TEST_F(PublishedNamesFtp, AFileThatAppearsDuringTheDropIsNamedWhenItsTurnComes)
{
    test::VsftpdServer server;
    const std::string first = File("first.bin", test::PatternBytes(1 << 20, 2));
    const std::string later = m_local / "later.txt";
    struct Case {
        const char* pattern;
        std::set<std::string> stored;
        bool ok;
    };
    const Case cases[] = {
        {"{stem}-x{ext}", {"first-x.bin", "later-x.txt"}, true},
        {"one", {"one"}, false}, // would replace the first file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::filesystem::remove(later);
        for (const std::string& name : Listing(server.Root()))
            std::filesystem::remove(server.Root() + "/" + name);
        Activate(server, c.pattern, false);
        UploadJob job(m_clients, m_state);
        const UploadResult r = job.Run({first, later}, [&](std::uint64_t, std::uint64_t) {
            if (!std::filesystem::exists(later))
                WriteFile(later, "appeared");
        });
        EXPECT_EQ(r.ok, c.ok) << r.message;
        EXPECT_EQ(Listing(server.Root()), c.stored);
        if (!c.ok) {
            EXPECT_NE(r.message.find(later + " (one)"), std::string::npos) << r.message;
        }
        EXPECT_EQ(NamesIn(r.addressText).size(), c.stored.size());
    }
}

} // namespace
} // namespace velmora

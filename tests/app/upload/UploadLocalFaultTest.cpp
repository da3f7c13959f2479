// Dropped files that change under the upload, against a real server (FTP, FTP with TLS, SFTP):
// one that vanishes before its turn is skipped; one that can no longer be read ends the drop with
// its name, keeping what was stored; one that grows while it is sent goes up as it was read, under
// its name; one cut short while it is sent ends the drop: what went up is no true copy, so it is
// not reported.
#include "InEffect.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "net/ftp/FtpClient.h"
#include "support/RealServers.h"
#include "support/SshServers.h"
#include "support/TempDir.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

constexpr std::size_t kSecondSize = 4 << 20;

// Takes permissions away for real also as root: while it lives, this thread opens files as an
// ordinary user.
class OrdinaryUserFiles {
public:
    OrdinaryUserFiles()
    {
        if (::geteuid() == 0)
            m_was = ::setfsuid(65534);
    }
    ~OrdinaryUserFiles()
    {
        if (m_was >= 0)
            ::setfsuid(static_cast<uid_t>(m_was));
    }
    OrdinaryUserFiles(const OrdinaryUserFiles&) = delete;
    OrdinaryUserFiles& operator=(const OrdinaryUserFiles&) = delete;

private:
    int m_was = -1;
};

struct Paths {
    std::string first, second, third;
};

// What a row's action sees at each progress report of the drop.
struct Moment {
    const Paths& paths;
    std::uint64_t sent; // bytes of the whole drop so far: the first file has 5
    int call;           // reports so far
    int& done;          // how often the row acted
    std::unique_ptr<OrdinaryUserFiles>& user;
};

enum class Over { Ftp, FtpTls, Sftp };

struct LocalFault {
    std::string name;
    Over over;
    std::function<void(Moment&)> during;
    bool ok;
    std::vector<int> stored; // the files reported as stored, and on the server
    std::string cause;       // a part of the message when the drop fails
    int partial = -1;        // a file that may be on the server, not reported: the one cut short
    // Success is right too, when what went up is a true copy (read, not passed on by sendfile).
    bool orWhole = false;
};

void PrintTo(const LocalFault& f, std::ostream* os) { *os << f.name; }

void Append(const std::string& path, std::size_t bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(bytes, 'g');
}

std::vector<LocalFault> Faults()
{
    std::vector<LocalFault> rows;
    for (const Over over : {Over::Ftp, Over::FtpTls, Over::Sftp}) {
        const std::string mode = over == Over::FtpTls ? " (TLS)" : over == Over::Sftp ? " (SFTP)" : "";
        rows.push_back({"second file vanishes during the first" + mode,
                        over,
                        [](Moment& m) {
                            if (m.call == 0)
                                std::filesystem::remove(m.paths.second);
                        },
                        true,
                        {0, 2},
                        ""});
        rows.push_back({"second file unreadable during the first" + mode,
                        over,
                        [](Moment& m) {
                            if (m.call == 0) {
                                ::chmod(m.paths.second.c_str(), 0);
                                m.user = std::make_unique<OrdinaryUserFiles>();
                            }
                        },
                        false,
                        {0},
                        "second.bin を開けません"});
        rows.push_back({"second file grows while it is sent" + mode,
                        over,
                        [](Moment& m) {
                            if (m.sent > 5 && m.done < 4) {
                                Append(m.paths.second, 256 * 1024);
                                ++m.done;
                            }
                        },
                        true,
                        {0, 1, 2},
                        ""});
        rows.push_back({"second file shrinks while it is sent" + mode,
                        over,
                        [](Moment& m) {
                            if (m.sent > 5 && m.done == 0) {
                                std::filesystem::resize_file(m.paths.second, 1 << 20);
                                ++m.done;
                            }
                        },
                        false,
                        {0},
                        "second.bin が送信中に短くなった",
                        1,
                        true});
        // Cut below what has gone up already: never a true copy, whenever the cut comes.
        rows.push_back({"second file cut below what was sent" + mode,
                        over,
                        [](Moment& m) {
                            if (m.sent > 5 + (2 << 20) && m.done == 0) {
                                std::filesystem::resize_file(m.paths.second, 1 << 20);
                                ++m.done;
                            }
                        },
                        false,
                        {0},
                        "second.bin が送信中に短くなったため、\"second.bin\" は正しく送れていません",
                        1});
    }
    return rows;
}

class UploadLocalFault : public testing::TestWithParam<LocalFault> {
protected:
    static void SetUpTestSuite()
    {
        s_ca = std::make_unique<test::TestCa>();
        s_ca->TrustInThisProcess();
        s_plain = std::make_unique<test::PyftpdServer>();
        s_secure = std::make_unique<test::PyftpdServer>(test::ServerTls{s_ca->ServerCert(), s_ca->ServerKey()});
        ::unsetenv("SSH_AUTH_SOCK"); // the password login under test, not the user's agent
        s_sftp = std::make_unique<test::AsyncSshServer>();
    }
    static void TearDownTestSuite()
    {
        s_sftp.reset();
        s_plain.reset();
        s_secure.reset();
        s_ca.reset();
    }

    static std::unique_ptr<test::TestCa> s_ca;
    static std::unique_ptr<test::PyftpdServer> s_plain;
    static std::unique_ptr<test::PyftpdServer> s_secure;
    static std::unique_ptr<test::AsyncSshServer> s_sftp;
};

std::unique_ptr<test::TestCa> UploadLocalFault::s_ca;
std::unique_ptr<test::PyftpdServer> UploadLocalFault::s_plain;
std::unique_ptr<test::PyftpdServer> UploadLocalFault::s_secure;
std::unique_ptr<test::AsyncSshServer> UploadLocalFault::s_sftp;

TEST_P(UploadLocalFault, SendsWhatItReadsAndReportsOnlyWhatWasStored)
{
    const LocalFault& fault = GetParam();
    test::TempDir local;
    // An ordinary user must be able to reach the files, for the row that takes root's rights away.
    ::chmod(local.path().c_str(), 0755);
    const Paths paths{local / "first.txt", local / "second.bin", local / "third.txt"};
    test::WriteFile(paths.first, "first");
    test::WriteFile(paths.second, test::PatternBytes(kSecondSize, 3));
    test::WriteFile(paths.third, "third");
    const std::vector<std::string> all = {paths.first, paths.second, paths.third};

    const std::string original = test::ReadFile(paths.second);

    std::string folder = fault.name;
    for (char& c : folder)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    AccountInEffect state;
    std::string remote;
    if (fault.over == Over::Sftp) {
        remote = s_sftp->Root() + "/" + folder + "/";
        test::PutSftpInEffect(state, s_sftp->Host(), s_sftp->User(), s_sftp->Password(), s_sftp->HostKey().fingerprint,
                              folder, "http://example.jp/");
    } else {
        const test::PyftpdServer& server = fault.over == Over::FtpTls ? *s_secure : *s_plain;
        remote = server.Root() + "/" + folder + "/";
        test::PutInEffect(state, server.Host(), server.User(), server.Password(), true, fault.over == Over::FtpTls,
                          folder, "http://example.jp/");
    }
    std::filesystem::create_directories(remote);
    Transports client;
    UploadJob job(client, state);

    std::unique_ptr<OrdinaryUserFiles> user;
    int calls = 0;
    int done = 0;
    const UploadResult result = job.Run(all, [&](std::uint64_t sent, std::uint64_t) {
        Moment moment{paths, sent, calls++, done, user};
        fault.during(moment);
    });
    user.reset();
    LocalFault expect = fault;
    if (fault.orWhole && result.ok) {
        expect.ok = true;
        expect.stored = {0, 1, 2};
    }
    std::vector<std::string> expectedStored;
    std::string expectedAddresses;
    for (int i : expect.stored) {
        expectedStored.push_back(all[static_cast<std::size_t>(i)]);
        expectedAddresses +=
            "http://example.jp/" + std::filesystem::path(all[static_cast<std::size_t>(i)]).filename().string() + "\r\n";
    }

    EXPECT_EQ(result.ok, expect.ok) << result.message;
    EXPECT_EQ(result.storedFiles, expectedStored);
    EXPECT_EQ(result.addressText, expectedAddresses);
    if (!expect.ok) {
        EXPECT_NE(result.message.find(fault.cause), std::string::npos) << result.message;
    }
    EXPECT_FALSE(client.Connected());
    // On the server: exactly the stored files, each as it was read; a file that grew went up whole.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string name = std::filesystem::path(all[i]).filename().string();
        const bool stored = std::find(expectedStored.begin(), expectedStored.end(), all[i]) != expectedStored.end();
        if (static_cast<int>(i) != fault.partial) {
            EXPECT_EQ(std::filesystem::exists(remote + name), stored) << name;
        }
        if (!stored || !std::filesystem::exists(all[i]))
            continue;
        const std::string sent = test::ReadFile(remote + name);
        const std::string now = test::ReadFile(all[i]);
        if (i == 1 && fault.name.find("grows") != std::string::npos) {
            EXPECT_GT(now.size(), original.size()) << "the file did not grow during the send";
        }
        if (i == 1 && fault.name.find("shrinks") != std::string::npos) {
            EXPECT_LT(now.size(), original.size()) << "the file did not shrink during the send";
        }
        const std::string& held = i == 1 && now.size() < original.size() ? original : now;
        EXPECT_GE(sent.size(), now.size()) << name;
        std::size_t at = 0;
        while (at < sent.size() && at < held.size() && sent[at] == held[at])
            ++at;
        EXPECT_TRUE(sent.size() <= held.size() && at == sent.size())
            << name << " differs from what the file held at byte " << at << " of " << sent.size() << " sent, "
            << held.size() << " held";
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, UploadLocalFault, testing::ValuesIn(Faults()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

} // namespace
} // namespace velmora

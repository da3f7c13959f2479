// history.tsv: owner-only, read back newest last, kept short by an atomic rewrite, shared by
// processes appending at the same time, and refused clearly when something else is in its place.
#include "app/history/History.h"

#include "platform/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {
namespace {

using test::ReadFile;
using test::WriteFile;

HistoryEntry Entry(int i, const std::string& account = "site")
{
    return {"2026-12-16T10:14:33+09:00", account, "http://s/file" + std::to_string(i) + ".txt"};
}

std::string Lines(int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += HistoryLine(Entry(i));
    return text;
}

struct stat Stat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

class HistoryFileTest : public testing::Test {
protected:
    void SetUp() override { m_umask = ::umask(022); }
    void TearDown() override { ::umask(m_umask); }

    test::TempDir m_dir;
    std::string m_path = m_dir / "history.tsv";
    mode_t m_umask = 0;
};

TEST_F(HistoryFileTest, AppendsOwnerOnlyLinesReadBackNewestLast)
{
    EXPECT_TRUE(ReadHistoryLines(m_path).empty()); // no file yet: no lines, no error
    for (int i = 1; i <= 3; ++i)
        AppendHistory(m_path, Entry(i));
    EXPECT_EQ(Stat(m_path).st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(m_path), Lines(1, 3));

    struct Case {
        std::size_t count;
        std::vector<int> expected;
    };
    const Case cases[] = {{1, {3}}, {2, {2, 3}}, {3, {1, 2, 3}}, {10, {1, 2, 3}}, {kHistoryKept, {1, 2, 3}}};
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (int i : c.expected)
            expected.push_back(Lines(i, 1).substr(0, Lines(i, 1).size() - 1));
        EXPECT_EQ(ReadHistoryLines(m_path, c.count), expected) << c.count;
    }
    const std::vector<HistoryEntry> recent = RecentUploads(m_path, 2);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].address, "http://s/file3.txt");
    EXPECT_EQ(recent[1].address, "http://s/file2.txt");
}

// Past the kept lines and their slack the file is replaced by its last kept lines (a new file
// renamed into place, its rights kept); short of that an append only appends.
TEST_F(HistoryFileTest, KeepsTheLastLinesByAnAtomicRewrite)
{
    struct Case {
        int before;   // lines already in the file
        bool rewrite; // the append replaces the file
        int first;    // the first line kept afterwards
        int lines;
    };
    const int limit = static_cast<int>(kHistoryKept);
    const Case cases[] = {
        {0, false, 0, 1},
        {limit - 1, false, 0, limit},
        {limit, true, limit + 1 - static_cast<int>(kHistoryKept), static_cast<int>(kHistoryKept)},
        {5000, true, 5001 - static_cast<int>(kHistoryKept), static_cast<int>(kHistoryKept)},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(m_path);
        WriteFile(m_path, Lines(0, c.before));
        ::chmod(m_path.c_str(), 0600);
        const ino_t before = Stat(m_path).st_ino;
        AppendHistory(m_path, Entry(c.before));
        EXPECT_EQ(ReadFile(m_path), Lines(c.first, c.lines)) << c.before;
        EXPECT_EQ(Stat(m_path).st_ino != before, c.rewrite) << c.before;
        EXPECT_EQ(Stat(m_path).st_mode & 0777, 0600u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1) << "a temporary file left";
        // Readers never see more than the kept lines.
        EXPECT_EQ(ReadHistoryLines(m_path).size(), std::min<std::size_t>(c.lines, kHistoryKept));
    }
}

// The door and `velmora upload` may append at the same moment, also while one of them rewrites
// the file: no line is cut into another and none is lost; what is kept is the newest lines.
TEST_F(HistoryFileTest, ProcessesAppendingTogetherNeitherMixNorLoseLines)
{
    constexpr int kWriters = 3;
    constexpr int kEach = 150;
    WriteFile(m_path, Lines(100000, static_cast<int>(kHistoryKept)));
    // Long lines, so an unheld write would be likely to land inside another.
    const std::string padding(300, 'p');
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            for (int i = 0; i < kEach; ++i) {
                try {
                    AppendHistory(m_path, {"t", "w" + std::to_string(w), padding + "/" + std::to_string(i)});
                } catch (...) {
                    status = 1;
                }
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string content = ReadFile(m_path);
    std::vector<std::vector<int>> seen(kWriters);
    std::size_t lines = 0;
    for (std::size_t start = 0; start < content.size(); ++lines) {
        const std::size_t end = content.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the file ends inside a line";
        const std::optional<HistoryEntry> entry = ParseHistoryLine(content.substr(start, end - start));
        ASSERT_TRUE(entry) << content.substr(start, std::min<std::size_t>(end - start, 80));
        if (entry->account != "site") {
            const int w = std::stoi(entry->account.substr(1));
            ASSERT_EQ(entry->address.substr(0, padding.size() + 1), padding + "/");
            seen[w].push_back(std::stoi(entry->address.substr(padding.size() + 1)));
        }
        start = end + 1;
    }
    EXPECT_GE(lines, kHistoryKept);
    EXPECT_LE(lines, kHistoryKept);
    // Only the oldest lines go: what is left of each writer is its last lines, in order, no gap.
    for (int w = 0; w < kWriters; ++w) {
        ASSERT_FALSE(seen[w].empty()) << w;
        EXPECT_EQ(seen[w].back(), kEach - 1) << w;
        for (std::size_t i = 1; i < seen[w].size(); ++i)
            EXPECT_EQ(seen[w][i], seen[w][i - 1] + 1) << w;
    }
}

TEST_F(HistoryFileTest, SomethingElseInItsPlaceIsRefusedNamingTheFile)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool readable; // reading it gives no lines rather than an error
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, false},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"a missing folder", [](const std::string& p) { std::filesystem::remove(p); }, true},
    };
    for (const Case& c : cases) {
        const std::string path =
            std::string(c.what) == "a missing folder" ? m_dir / "gone/history.tsv" : m_dir / "history.tsv";
        std::filesystem::remove_all(m_dir / "history.tsv");
        c.make(path);
        try {
            AppendHistory(path, Entry(1));
            ADD_FAILURE() << c.what << " took the line";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        if (c.readable)
            EXPECT_TRUE(ReadHistoryLines(path).empty()) << c.what;
        else
            EXPECT_THROW(ReadHistoryLines(path), Error) << c.what;
    }
}

} // namespace
} // namespace velmora

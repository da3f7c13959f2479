// The Win32 forms of the history's shared file and of the private folder for piped bytes.
#include "platform/PrivateFolder.h"
#include "platform/SharedAppend.h"
#include "platform/WideText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// The last lines of the content, at most the given number. getline drops the line ends, so each is
// put back.
std::string Lines(const std::string& content, std::size_t keep)
{
    std::vector<std::string> lines;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    std::string kept;
    // The sizes are unsigned, so they are compared before subtracting: 121 lines with 100 to keep
    // start at 21, while 50 lines start at 0 instead of wrapping to a huge index.
    for (std::size_t i = lines.size() > keep ? lines.size() - keep : 0; i < lines.size(); ++i)
        kept += lines[i];
    return kept;
}

TEST(SharedAppend, WritersNeverInterleaveAndTheTrimKeepsWholeLines)
{
    test::TempDir dir;
    const std::string path = dir / "履歴.tsv";
    constexpr int kWriters = 4;
    constexpr int kEach = 150;
    std::vector<std::thread> writers;
    // One slot per writer, sized before the threads start, so each thread counts its own failures
    // without a lock.
    std::vector<int> failures(kWriters, 0);
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                const std::string line = "writer" + std::to_string(w) + "\t" + std::to_string(i) + "\tend\n";
                std::error_code ec;
                // No value means the file stays as it is. Up to 120 lines are left alone and 121
                // are cut to 100, so a cut happens about every twenty lines and not at each
                // append.
                const auto trim = [](const std::string& content) -> std::optional<std::string> {
                    const std::string kept = Lines(content, 100);
                    return kept.size() < content.size() && std::count(content.begin(), content.end(), '\n') > 120
                               ? std::optional<std::string>(kept)
                               : std::nullopt;
                };
                if (!AppendShared(path, line, trim, ec))
                    ++failures[w];
            }
        });
    // The counters and the file are read only after all writers have ended.
    for (std::thread& t : writers)
        t.join();
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(failures[w], 0) << "writer " << w;
    std::ifstream in(std::filesystem::path(Utf8ToWide(path)), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    int count = 0;
    std::istringstream lines(content.str());
    // A torn or mixed line would lack the writer prefix or the end mark. The size check comes
    // before substr, which throws when its start lies past the end.
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(line.rfind("writer", 0) == 0 && line.size() > 6 && line.substr(line.size() - 4) == "\tend") << line;
    // The writers append 600 lines, so trims must have taken place. A trim leaves 100 lines, and
    // the upper bound is the 120 that are tolerated plus one line just added.
    EXPECT_GE(count, 100);
    EXPECT_LE(count, 121);
}

TEST(SharedAppend, AFolderInTheFilesPlaceIsRefused)
{
    test::TempDir dir;
    std::filesystem::create_directory(std::filesystem::path(Utf8ToWide(dir / "history.tsv")));
    std::error_code ec;
    // This call passes no trim; the failure has to show both in the return value and in the error
    // code.
    EXPECT_FALSE(AppendShared(dir / "history.tsv", "line\n", nullptr, ec));
    EXPECT_TRUE(ec);
}

TEST(PrivateFolder, HoldsAJapaneseNameAndGoesWithIt)
{
    // Declared outside the block so the path can still be checked after the PrivateFolder is gone.
    std::filesystem::path folder;
    {
        PrivateFolder made;
        folder = std::filesystem::path(Utf8ToWide(made.path()));
        ASSERT_TRUE(std::filesystem::is_directory(folder));
        // The stream is a temporary and closes at the end of this statement; a file still open
        // could keep Windows from removing the folder.
        std::ofstream(folder / std::filesystem::path(Utf8ToWide("貼り付け.png")), std::ios::binary) << "png";
        EXPECT_TRUE(std::filesystem::exists(folder / std::filesystem::path(Utf8ToWide("貼り付け.png"))));
        // Both folders exist at this moment, so their paths have to differ.
        PrivateFolder other;
        EXPECT_NE(other.path(), made.path());
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
} // namespace velmora

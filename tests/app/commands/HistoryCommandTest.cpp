// `velmora history`: the kept lines as stored, newest last, all of them or the last N.
#include "app/commands/HistoryCommand.h"

#include "app/history/History.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace velmora {
namespace {

// Builds history lines numbered first to last, both ends included. It supplies the stored file as
// well as the expected output, so Lines(4, 5) is exactly what `--count 2` has to print from
// Lines(1, 5).
std::string Lines(int first, int last)
{
    std::string text;
    for (int i = first; i <= last; ++i)
        text += HistoryLine({"2026-12-16T10:14:33+09:00", "site", "http://s/" + std::to_string(i) + ".txt"});
    return text;
}

// One call with its results. `err` is compared as a prefix, so an empty one accepts any text.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    const char* err; // how standard error begins
};

class HistoryCommandTest : public testing::TestWithParam<Case> {
protected:
    test::TempDir m_home;
    test::ScopedEnv m_env{"VELMORA_HOME", m_home.path()};
};

TEST_P(HistoryCommandTest, PrintsTheLastLinesNewestLast)
{
    const Case& c = GetParam();
    test::WriteFile(m_home / "history.tsv", Lines(1, 5));
    std::ostringstream out, err;
    EXPECT_EQ(RunHistoryCommand(c.args, out, err), c.status) << err.str();
    EXPECT_EQ(out.str(), c.out);
    // A prefix only, because a usage error goes on with the usage text, which the last check looks
    // for.
    EXPECT_EQ(err.str().rfind(c.err, 0), 0u) << err.str();
    // A usage error shows the usage.
    EXPECT_EQ(err.str().find("使い方: velmora history") != std::string::npos, c.status == 2) << err.str();
}

// The history holds five lines. "007" is read as 7 and, like a number too large for 64 bits, means
// all five and not an error. Zero in any spelling, a sign, trailing letters and an empty value are
// usage errors.
INSTANTIATE_TEST_SUITE_P(
    Counts, HistoryCommandTest,
    testing::Values(Case{{}, 0, Lines(1, 5), ""}, Case{{"--count", "1"}, 0, Lines(5, 5), ""},
                    Case{{"--count=2"}, 0, Lines(4, 5), ""}, Case{{"--count", "5"}, 0, Lines(1, 5), ""},
                    Case{{"--count", "007"}, 0, Lines(1, 5), ""},
                    Case{{"--count", "99999999999999999999999"}, 0, Lines(1, 5), ""},
                    Case{{"--count", "0"}, 2, "", "velmora: --count には 1 以上の行数を指定してください: 0\n"},
                    Case{{"--count", "000"}, 2, "", "velmora: --count には 1 以上の行数を指定してください: 000\n"},
                    Case{{"--count", "-1"}, 2, "", "velmora: --count には 1 以上の行数を指定してください: -1\n"},
                    Case{{"--count", "2x"}, 2, "", "velmora: --count には 1 以上の行数を指定してください: 2x\n"},
                    Case{{"--count="}, 2, "", "velmora: --count には 1 以上の行数を指定してください: \n"},
                    Case{{"--count"}, 2, "", "velmora: オプション --count には値が必要です\n"},
                    Case{{"extra"}, 2, "", "velmora: history には引数を指定できません: extra\n"},
                    Case{{"--bogus"}, 2, "", "velmora: 不明なオプションです: --bogus\n"}));

// A history that does not exist yet or is empty prints nothing and succeeds; only one that cannot
// be read as a file is a failure.
TEST(HistoryCommandFileTest, MissingEmptyAndUnreadableHistories)
{
    test::TempDir home;
    test::ScopedEnv env("VELMORA_HOME", home.path());
    struct Case {
        const char* what;
        std::function<void()> make;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"missing", [] {}, 0, ""},
        {"empty", [&] { test::WriteFile(home / "history.tsv", ""); }, 0, ""},
        {"a folder", [&] { std::filesystem::create_directory(home / "history.tsv"); }, 1, "velmora: 履歴ファイル "},
    };
    for (const Case& c : cases) {
        // Clears what the previous round made. remove_all copes with a file, a folder and a
        // missing path alike.
        std::filesystem::remove_all(home / "history.tsv");
        c.make();
        std::ostringstream out, err;
        EXPECT_EQ(RunHistoryCommand({}, out, err), c.status) << c.what;
        EXPECT_EQ(out.str(), "") << c.what;
        EXPECT_EQ(err.str().rfind(c.err, 0), 0u) << err.str();
    }
    std::ostringstream out, err;
    // history.tsv is still the folder from the last round, so this also shows that the help does
    // not depend on a readable history.
    EXPECT_EQ(RunHistoryCommand({"-h"}, out, err), 0);
    EXPECT_EQ(out.str().rfind("使い方: velmora history [--count N]\n", 0), 0u) << out.str();
}

} // namespace
} // namespace velmora

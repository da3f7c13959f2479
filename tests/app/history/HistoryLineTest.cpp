// A history line: three values that stay three values whatever they hold, and local time with
// its offset.
#include "app/history/HistoryLine.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace velmora {
namespace {

// Checks that an entry written by HistoryLine comes back unchanged through ParseHistoryLine, and
// that LocalTimeText prints a moment correctly in several time zones. Each value row holds the
// exact line expected, so the escaped form is fixed as well as the way back. Separate tests cover
// text the parser must refuse and the offset at the end of a time.
struct ValueCase {
    const char* what;
    std::string account;
    std::string address;
    std::string stored; // the line as written
};

class HistoryLineValues : public testing::TestWithParam<ValueCase> {};

TEST_P(HistoryLineValues, KeepsItsColumnsAndComesBackWhole)
{
    const ValueCase& c = GetParam();
    const HistoryEntry entry{"2026-12-16T10:14:33+09:00", c.account, c.address};
    const std::string line = HistoryLine(entry);
    EXPECT_EQ(line, c.stored);
    // Only the two separators may be raw tabs. In the tab row the account's own tab is written as
    // a backslash and a t, so the count stays at two.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_EQ(line.back(), '\n');
    // The parser takes the line without its closing newline.
    const std::optional<HistoryEntry> back = ParseHistoryLine(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->time, entry.time);
    EXPECT_EQ(back->account, entry.account);
    EXPECT_EQ(back->address, entry.address);
}

INSTANTIATE_TEST_SUITE_P(
    Values, HistoryLineValues,
    testing::Values(ValueCase{"plain", "site", "http://s/a.txt", "2026-12-16T10:14:33+09:00\tsite\thttp://s/a.txt\n"},
                    ValueCase{"japanese", "サーバ", "http://s/写真 1.png",
                              "2026-12-16T10:14:33+09:00\tサーバ\thttp://s/写真 1.png\n"},
                    ValueCase{"tab", "a\tb", "http://s/x\ty", "2026-12-16T10:14:33+09:00\ta\\tb\thttp://s/x\\ty\n"},
                    ValueCase{"line breaks", "s", "http://s/a\nb\r.txt",
                              "2026-12-16T10:14:33+09:00\ts\thttp://s/a\\nb\\r.txt\n"},
                    ValueCase{"backslash", "s", "http://s/a\\tb", "2026-12-16T10:14:33+09:00\ts\thttp://s/a\\\\tb\n"},
                    ValueCase{"controls", "s", std::string("http://s/\x01\x1b[31m\x7f"),
                              "2026-12-16T10:14:33+09:00\ts\thttp://s/\\x01\\x1B[31m\\x7F\n"}),
    [](const testing::TestParamInfo<ValueCase>& info) {
        std::string name = info.param.what;
        // GoogleTest allows only letters, digits and underscores here, so "line breaks" becomes
        // line_breaks.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(HistoryLineTest, LinesThatAreNoEntryAreRefused)
{
    // The last text has both tabs but an empty address, so counting columns alone would accept it.
    for (const char* line : {"", "only one", "two\tvalues", "four\tvalues\tare\ttoo many", "time\taccount\t"})
        EXPECT_FALSE(ParseHistoryLine(line)) << line;
    // A line of a file edited on Windows still reads.
    const std::optional<HistoryEntry> crlf = ParseHistoryLine("t\ta\thttp://s/x\r");
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->address, "http://s/x");
}

TEST(HistoryLineTest, LocalTimeCarriesItsOffset)
{
    struct Case {
        const char* zone;
        const char* expected;
    };
    // 2026-12-16 01:14:33 UTC
    constexpr std::time_t kMoment = 1797383673;
    // A POSIX TZ value counts hours west of UTC, so its sign is the reverse of the printed one:
    // JST-9 gives +09:00. NST3:30 takes 3:30 from 01:14:33 and lands on 21:44:33 the day before.
    const Case cases[] = {
        {"UTC0", "2026-12-16T01:14:33+00:00"},    {"JST-9", "2026-12-16T10:14:33+09:00"},
        {"NST3:30", "2026-12-15T21:44:33-03:30"}, {"LINT-14", "2026-12-16T15:14:33+14:00"},
        {"BIT12", "2026-12-15T13:14:33-12:00"},
    };
    for (const Case& c : cases) {
        test::ScopedEnv zone("TZ", c.zone);
        ::tzset();
        EXPECT_EQ(LocalTimeText(kMoment), c.expected) << c.zone;
    }
    ::tzset();
}

} // namespace
} // namespace velmora

/*
 * Checks how ParseReply splits raw control-connection bytes into one FTP reply, and how it tells
 * input that needs more bytes from input that can never become valid. A table of cases runs
 * through a single parameterised test with small limits, and separate tests use the default
 * limits. The caller's side of the contract is the consumed count: it says where the next reply
 * starts in the same buffer. For a complete reply the tests compare code, lines and count,
 * otherwise the status, plus the printable form of a bad line in one test.
 */
#include "net/ftp/FtpReply.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// code, lines and consumed are compared when status is Complete; the other cases fill them with
// zeros and an empty list.
struct ReplyCase {
    const char* name;
    std::string input;
    ReplyStatus status;
    int code;
    std::vector<std::string> lines;
    std::size_t consumed;
};

class ParseReplyTable : public testing::TestWithParam<ReplyCase> {};

TEST_P(ParseReplyTable, ParsesAsExpected)
{
    const ReplyCase& c = GetParam();
    // The first limit bounds one line and the second the whole reply. In "reply_too_long" no line
    // passes 64 characters, but 7 + 4 * 62 + 9 = 264 bytes exceed 256.
    const ReplyParse p = ParseReply(c.input, ReplyLimits{64, 256});
    EXPECT_EQ(p.status, c.status);
    if (c.status == ReplyStatus::Complete) {
        EXPECT_EQ(p.reply.code, c.code);
        EXPECT_EQ(p.reply.lines, c.lines);
        EXPECT_EQ(p.consumed, c.consumed);
    }
}

// With "220 " in front the line has 69 characters, over the limit of 64.
const std::string kLong(65, 'x');

INSTANTIATE_TEST_SUITE_P(
    Replies, ParseReplyTable,
    testing::Values(ReplyCase{"single", "220 ready\r\n", ReplyStatus::Complete, 220, {"220 ready"}, 11},
                    ReplyCase{"bare_lf", "220 ready\n", ReplyStatus::Complete, 220, {"220 ready"}, 10},
                    ReplyCase{"code_only", "200\r\n", ReplyStatus::Complete, 200, {"200"}, 5},
                    ReplyCase{
                        "leaves_next_reply", "331 pass\r\n230 ok\r\n", ReplyStatus::Complete, 331, {"331 pass"}, 10},
                    ReplyCase{"multi_line",
                              "211-Features:\r\n UTF8\r\n211-not yet\r\n123 digits inside\r\n211 End\r\n",
                              ReplyStatus::Complete,
                              211,
                              {"211-Features:", " UTF8", "211-not yet", "123 digits inside", "211 End"},
                              63},
                    ReplyCase{"no_line_end_yet", "220 ready", ReplyStatus::Incomplete, 0, {}, 0},
                    ReplyCase{"multi_line_open", "211-Features:\r\n UTF8\r\n", ReplyStatus::Incomplete, 0, {}, 0},
                    ReplyCase{"empty", "", ReplyStatus::Incomplete, 0, {}, 0},
                    ReplyCase{"short_partial_code", "22", ReplyStatus::Incomplete, 0, {}, 0},
                    ReplyCase{"garbage_line", "hello world\r\n", ReplyStatus::Malformed, 0, {}, 0},
                    ReplyCase{"garbage_known_before_end", "HTTP/1.1 400", ReplyStatus::Malformed, 0, {}, 0},
                    ReplyCase{"code_out_of_range", "620 no\r\n", ReplyStatus::Malformed, 0, {}, 0},
                    ReplyCase{"no_separator", "220ready\r\n", ReplyStatus::Malformed, 0, {}, 0},
                    ReplyCase{"binary", std::string("\x16\x03\x01\x00\x05\n", 6), ReplyStatus::Malformed, 0, {}, 0},
                    ReplyCase{"line_too_long_without_end", "220 " + kLong, ReplyStatus::TooLong, 0, {}, 0},
                    ReplyCase{"line_too_long", "220 " + kLong + "\r\n", ReplyStatus::TooLong, 0, {}, 0},
                    ReplyCase{"reply_too_long",
                              "211-a\r\n" + std::string(60, ' ') + "\r\n" + std::string(60, ' ') + "\r\n" +
                                  std::string(60, ' ') + "\r\n" + std::string(60, ' ') + "\r\n211 End\r\n",
                              ReplyStatus::TooLong,
                              0,
                              {},
                              0}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(ParseReply, MultiLineConsumesUpToItsLastLine)
{
    const std::string in = "211-Features:\r\n UTF8\r\n211 End\r\n226 next\r\n";
    const ReplyParse p = ParseReply(in);
    ASSERT_EQ(p.status, ReplyStatus::Complete);
    // The reply takes 15 + 7 + 9 = 31 bytes, so the remainder starts exactly at the next code.
    EXPECT_EQ(in.substr(p.consumed), "226 next\r\n");
    EXPECT_EQ(p.reply.LastLine(), "211 End");
}

// A reply that arrives in pieces is incomplete at every cut and whole at the end.
TEST(ParseReply, SplitAtEveryByte)
{
    const std::string in = "230-Welcome\r\n  to the server\r\n230 Login successful.\r\n";
    // The last cut drops just the final LF, so even "230 Login successful.\r" must still count as
    // unfinished.
    for (std::size_t cut = 0; cut < in.size(); ++cut)
        EXPECT_EQ(ParseReply(in.substr(0, cut)).status, ReplyStatus::Incomplete) << "cut at " << cut;
    const ReplyParse p = ParseReply(in);
    ASSERT_EQ(p.status, ReplyStatus::Complete);
    EXPECT_EQ(p.reply.code, 230);
    EXPECT_EQ(p.reply.lines.size(), 3u);
}

TEST(ParseReply, MalformedLineIsReportedPrintably)
{
    const ReplyParse p = ParseReply(std::string("\x01\x02garbage\r\n"));
    ASSERT_EQ(p.status, ReplyStatus::Malformed);
    // Each of the two control bytes becomes one question mark, and the line end is left out.
    EXPECT_EQ(p.badLine, "??garbage");
}

} // namespace
} // namespace velmora

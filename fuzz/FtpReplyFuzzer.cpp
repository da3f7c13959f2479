// The reply reader takes whatever a server (or whoever sits between) sends on the control
// connection. Whatever the bytes: a complete reply is a whole number of lines ending in
// "ddd " or "ddd", found again in any longer buffer and in none shorter; a buffer that is still
// incomplete stays within the limits, so a server cannot make the reader hold more and more;
// taking reply after reply never reads past the buffer.
//
// Input: byte 0 and 1 choose small limits, byte 2 where to cut for the shorter buffer, then the
// bytes from the server.

#include "fuzz/FuzzCheck.h"
#include "net/ftp/FtpReply.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void CheckOne(std::string_view buffer, const velmora::ReplyLimits& limits, std::size_t cut)
{
    using namespace velmora;
    const ReplyParse parse = ParseReply(buffer, limits);
    switch (parse.status) {
    case ReplyStatus::Complete: {
        FUZZ_CHECK(parse.consumed > 0 && parse.consumed <= buffer.size());
        FUZZ_CHECK(buffer[parse.consumed - 1] == '\n');
        FUZZ_CHECK(parse.consumed <= limits.maxReply);
        FUZZ_CHECK(!parse.reply.lines.empty());
        FUZZ_CHECK(parse.reply.code >= 100 && parse.reply.code <= 599);
        const std::string& last = parse.reply.LastLine();
        FUZZ_CHECK(last.size() >= 3 && (last.size() == 3 || last[3] == ' '));
        FUZZ_CHECK((last[0] - '0') * 100 + (last[1] - '0') * 10 + (last[2] - '0') == parse.reply.code);
        for (const std::string& line : parse.reply.lines)
            FUZZ_CHECK(line.size() <= limits.maxLine && line.find('\n') == std::string::npos);
        // The reply alone reads the same; any shorter piece of it is not yet a reply.
        const ReplyParse alone = ParseReply(buffer.substr(0, parse.consumed), limits);
        FUZZ_CHECK(alone.status == ReplyStatus::Complete && alone.consumed == parse.consumed &&
                   alone.reply.lines == parse.reply.lines);
        const ReplyParse shorter = ParseReply(buffer.substr(0, cut % parse.consumed), limits);
        FUZZ_CHECK(shorter.status == ReplyStatus::Incomplete);
        break;
    }
    case ReplyStatus::Incomplete:
        // What the reader keeps waiting on is bounded.
        FUZZ_CHECK(buffer.size() <= limits.maxReply + limits.maxLine);
        break;
    case ReplyStatus::Malformed:
        FUZZ_CHECK(parse.badLine.size() <= 80);
        for (const char c : parse.badLine)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        break;
    case ReplyStatus::TooLong:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    if (size < 3)
        return 0;
    ReplyLimits small;
    small.maxLine = 8 + data[0] % 120;
    small.maxReply = small.maxLine * (1 + data[1] % 16);
    const std::size_t cut = data[2];
    std::string_view buffer(reinterpret_cast<const char*>(data + 3), size - 3);

    CheckOne(buffer, small, cut);
    CheckOne(buffer, ReplyLimits{}, cut);

    // Reply after reply, as the reader takes them.
    std::size_t taken = 0;
    while (true) {
        const ReplyParse parse = ParseReply(buffer.substr(taken));
        if (parse.status != ReplyStatus::Complete)
            break;
        taken += parse.consumed;
        FUZZ_CHECK(taken <= buffer.size());
    }
    return 0;
}

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// One complete server reply: its three-digit code and its lines without line ends, made printable
// (platform/PrintableText.h).
struct FtpReply {
    int code = 0;
    std::vector<std::string> lines;

    // The last line, the one that carries the reply's meaning in messages ("530 Login incorrect.").
    const std::string& LastLine() const { return lines.back(); }
};

enum class ReplyStatus {
    Incomplete, // more bytes are needed
    Complete,   // a reply was taken from the front of the buffer
    Malformed,  // the first line is not a reply ("ddd " or "ddd-")
    TooLong,    // a line or the whole reply passes the limits
};

struct ReplyLimits {
    std::size_t maxLine = 8192;
    std::size_t maxReply = 256 * 1024;
};

struct ReplyParse {
    ReplyStatus status = ReplyStatus::Incomplete;
    std::size_t consumed = 0; // bytes of the buffer the reply used (Complete only)
    FtpReply reply;           // Complete only
    std::string badLine;      // Malformed: the offending line, cut to a readable length
};

// Takes one reply from the front of `buffer`. A reply ends with a line that starts with its three
// digits and a space (or the three digits alone); a first line with a '-' after the digits opens a
// multi-line reply, which the same code and a space close. Lines end with LF; a CR before it is
// dropped.
ReplyParse ParseReply(std::string_view buffer, const ReplyLimits& limits = {});

} // namespace velmora

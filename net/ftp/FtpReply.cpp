#include "net/ftp/FtpReply.h"

#include "platform/PrintableText.h"

namespace velmora {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "ddd" at the front, with the first digit a valid reply class (1 to 5).
bool HasCode(std::string_view line)
{
    return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && IsDigit(line[1]) && IsDigit(line[2]);
}

// The line that ends a reply: "ddd " or "ddd" with nothing after it.
bool IsLastLine(std::string_view line) { return HasCode(line) && (line.size() == 3 || line[3] == ' '); }

int CodeOf(std::string_view line) { return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'); }

std::string Printable(std::string_view line) { return PrintableText(line.substr(0, 80)); }

} // namespace

ReplyParse ParseReply(std::string_view buffer, const ReplyLimits& limits)
{
    ReplyParse result;
    std::size_t pos = 0;
    bool first = true;
    while (true) {
        const std::size_t end = buffer.find('\n', pos);
        if (end == std::string_view::npos) {
            if (buffer.size() - pos > limits.maxLine)
                result.status = ReplyStatus::TooLong;
            else if (first && buffer.size() - pos >= 4 &&
                     !(HasCode(buffer.substr(pos)) &&
                       (buffer[pos + 3] == ' ' || buffer[pos + 3] == '-' || buffer[pos + 3] == '\r'))) {
                // Known to be garbage before its end arrives: no need to wait for it.
                result.status = ReplyStatus::Malformed;
                result.badLine = Printable(buffer.substr(pos));
            }
            return result;
        }
        std::string_view line = buffer.substr(pos, end - pos);
        if (line.size() > limits.maxLine || end + 1 > limits.maxReply) {
            result.status = ReplyStatus::TooLong;
            return result;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first && !(IsLastLine(line) || (HasCode(line) && line[3] == '-'))) {
            result.status = ReplyStatus::Malformed;
            result.badLine = Printable(line);
            return result;
        }
        // The text goes into messages, traces and the tooltip: no control character of the
        // server's reaches a terminal or a window.
        result.reply.lines.push_back(PrintableText(line));
        pos = end + 1;
        // A multi-line reply ends with its own code and a space; lines inside that start with
        // other digits belong to the text.
        if (IsLastLine(line) && (first || CodeOf(line) == CodeOf(result.reply.lines.front()))) {
            result.status = ReplyStatus::Complete;
            result.consumed = pos;
            result.reply.code = CodeOf(line);
            return result;
        }
        first = false;
    }
}

} // namespace velmora

/*
 * Converts between port numbers and the text FTP uses for them in passive replies and in
 * active-mode arguments. The two parsers share a digit reader that moves a cursor through the
 * line, and they return nullopt for text they cannot use, port 0 included. The two formatters take
 * the address as given and only lay it out.
 */
#include "net/ftp/DataAddress.h"

#include <algorithm>

namespace velmora {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of at most `maxDigits` digits at `pos`; advances `pos`.
std::optional<unsigned> ReadNumber(std::string_view s, std::size_t& pos, std::size_t maxDigits)
{
    std::size_t start = pos;
    unsigned value = 0;
    while (pos < s.size() && IsDigit(s[pos])) {
        // A longer run of digits fails instead of being cut: with a limit of 3, 1234 is not read
        // as 123. The limit also keeps the value from overflowing.
        if (pos - start == maxDigits)
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(s[pos] - '0');
        ++pos;
    }
    if (pos == start)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::uint16_t> ParsePasvPort(std::string_view line)
{
    // Servers differ in what surrounds the six numbers (parentheses or not, extra text), so look
    // for the first place after the code where six comma-separated numbers stand.
    for (std::size_t start = std::min<std::size_t>(4, line.size()); start < line.size(); ++start) {
        // Start only at the first digit of a run, or the tail of an overlong 1192 would pass as
        // 192.
        if (!IsDigit(line[start]) || (start > 0 && IsDigit(line[start - 1])))
            continue;
        std::size_t pos = start;
        unsigned n[6];
        bool ok = true;
        for (int i = 0; i < 6 && ok; ++i) {
            const auto v = ReadNumber(line, pos, 3);
            ok = v && *v <= 255;
            if (ok)
                n[i] = *v;
            if (ok && i < 5) {
                ok = pos < line.size() && line[pos] == ',';
                ++pos;
            }
        }
        if (!ok)
            continue;
        // High byte first: 19,137 gives 19 * 256 + 137 = 5001.
        const unsigned port = n[4] * 256 + n[5];
        if (port == 0)
            return std::nullopt;
        return static_cast<std::uint16_t>(port);
    }
    return std::nullopt;
}

std::optional<std::uint16_t> ParseEpsvPort(std::string_view line)
{
    const std::size_t open = line.find('(');
    if (open == std::string_view::npos || open + 1 >= line.size())
        return std::nullopt;
    std::size_t pos = open + 1;
    const char d = line[pos];
    // A digit as delimiter could not be told from the port's own digits.
    if (d < 33 || d > 126 || IsDigit(d))
        return std::nullopt;
    // "(" d d d port d ")"
    for (int i = 0; i < 3; ++i, ++pos)
        if (pos >= line.size() || line[pos] != d)
            return std::nullopt;
    // Five digits can reach 99999, hence the upper bound below.
    const auto port = ReadNumber(line, pos, 5);
    if (!port || *port == 0 || *port > 65535)
        return std::nullopt;
    if (pos + 1 >= line.size() || line[pos] != d || line[pos + 1] != ')')
        return std::nullopt;
    return static_cast<std::uint16_t>(*port);
}

std::string FormatPortArgument(std::string_view ipv4, std::uint16_t port)
{
    std::string out(ipv4);
    std::replace(out.begin(), out.end(), '.', ',');
    // The reverse of ParsePasvPort's sum: 5001 becomes "19,137".
    return out + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

std::string FormatEprtArgument(std::string_view address, bool ipv6, std::uint16_t port)
{
    return std::string("|") + (ipv6 ? "2" : "1") + "|" + std::string(address) + "|" + std::to_string(port) + "|";
}

} // namespace velmora

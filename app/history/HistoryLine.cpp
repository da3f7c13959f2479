/*
 * Turns an upload record into one tab-separated line and back, and formats a moment as local time
 * with its UTC offset. Writing escapes each value before joining, so a raw tab or LF in the result
 * is a separator. Parsing relies on this: it splits at raw tabs first and unescapes each field
 * afterwards, as the reverse order would split at tabs that belong to a value.
 */
#include "app/history/HistoryLine.h"

#include "platform/HexDigit.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velmora {
namespace {

std::string Escaped(std::string_view value)
{
    std::string text;
    text.reserve(value.size());
    for (const char c : value) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the control
        // character test below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            text += "\\\\";
        else if (c == '\t')
            text += "\\t";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\r')
            text += "\\r";
        else if (byte < 0x20 || byte == 0x7f) {
            // Room for the backslash, the x, two digits and the terminating null: byte 0x1B
            // becomes \x1B.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        } else
            text += c;
    }
    return text;
}

// An escape this file never writes is kept as it stands.
std::string Unescaped(std::string_view text)
{
    std::string value;
    value.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied like an ordinary
        // character.
        if (text[i] != '\\' || i + 1 == text.size()) {
            value += text[i];
            continue;
        }
        const char next = text[i + 1];
        // Pairs are consumed from left to right, so a stored \\t gives a backslash and a t, not a
        // tab.
        if (next == '\\' || next == 't' || next == 'n' || next == 'r') {
            value += next == '\\' ? '\\' : next == 't' ? '\t' : next == 'n' ? '\n' : '\r';
            ++i;
        } else if (next == 'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
            // \x41 gives 4 * 16 + 1 = 65, the letter A. The loop's own increment steps over the
            // fourth character.
            value += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else
            value += '\\';
    }
    return value;
}

} // namespace

std::string HistoryLine(const HistoryEntry& entry)
{
    return Escaped(entry.time) + "\t" + Escaped(entry.account) + "\t" + Escaped(entry.address) + "\n";
}

std::optional<HistoryEntry> ParseHistoryLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    // A line such as "a\tb" has two fields and is refused. Time and account may be empty, the
    // address may not.
    if (fields.size() != 3 || fields[2].empty())
        return std::nullopt;
    return HistoryEntry{Unescaped(fields[0]), Unescaped(fields[1]), Unescaped(fields[2])};
}

std::string LocalTimeText(std::time_t moment)
{
    std::tm local{};
    std::tm utc{};
#ifdef _WIN32
    if (localtime_s(&local, &moment) != 0 || gmtime_s(&utc, &moment) != 0)
#else
    if (::localtime_r(&moment, &local) == nullptr || ::gmtime_r(&moment, &utc) == nullptr)
#endif
        return {};
    // The offset from the two calendars rather than strftime's %z, which some C libraries write
    // as the zone's name.
    int days = local.tm_yday - utc.tm_yday;
    // The day of the year restarts at New Year: local 1 January against UTC 31 December would give
    // 0 - 364 instead of one day ahead.
    if (local.tm_year != utc.tm_year)
        days = local.tm_year > utc.tm_year ? 1 : -1;
    // Local 20:00 against UTC 01:00 of the next day gives -1440 + 19 * 60 = -300 minutes, printed
    // as -05:00. The sign is written on its own, so hours and minutes are taken from the absolute
    // value.
    const int minutes = days * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, minutes < 0 ? '-' : '+',
                  std::abs(minutes) / 60, std::abs(minutes) % 60);
    return text;
}

} // namespace velmora

#include "platform/IniText.h"

#include "platform/TextEncoding.h"

namespace velmora::ini {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of the first ch that is not the second byte of a double-byte character.
std::size_t FindSingleByte(std::string_view s, char ch)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ch)
            return i;
        if (IsAnsiLeadByte(static_cast<unsigned char>(s[i])))
            ++i;
    }
    return std::string_view::npos;
}

enum class Kind { Other, Section, Key };

struct Line {
    std::size_t begin = 0; // first byte
    std::size_t end = 0;   // one past the content (before CR LF or LF)
    std::size_t next = 0;  // first byte of the next line
    Kind kind = Kind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed and unquoted
};

bool EndsInLineFeed(std::string_view file, const Line& line)
{
    return line.next > line.begin && file[line.next - 1] == '\n';
}

Line ParseLine(std::string_view file, std::size_t begin)
{
    Line line;
    line.begin = begin;
    const std::size_t lf = file.find('\n', begin);
    line.next = lf == std::string_view::npos ? file.size() : lf + 1;
    line.end = lf == std::string_view::npos ? file.size() : lf;
    if (line.end > begin && file[line.end - 1] == '\r')
        --line.end;
    const std::string_view text = Trim(file.substr(begin, line.end - begin));
    if (text.empty() || text.front() == ';')
        return line;
    if (text.front() == '[') {
        const std::string_view inner = text.substr(1);
        line.kind = Kind::Section;
        line.name = Trim(inner.substr(0, FindSingleByte(inner, ']')));
        return line;
    }
    const std::size_t eq = FindSingleByte(text, '=');
    if (eq == std::string_view::npos)
        return line;
    line.kind = Kind::Key;
    line.name = Trim(text.substr(0, eq));
    std::string_view value = Trim(text.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.value = value;
    return line;
}

// Where the first section of the given name lies: its header line and the end of its last key.
struct SectionSpan {
    bool found = false;
    std::size_t headerNext = 0;   // just after the header line
    std::size_t afterLastKey = 0; // just after the section's last key line (or the header)
    bool lastHasEnd = true;       // that line ends in a line break
    bool keyFound = false;
    Line key;
};

SectionSpan Locate(std::string_view file, std::string_view section, std::string_view key)
{
    SectionSpan span;
    bool inside = false;
    for (std::size_t pos = 0; pos < file.size();) {
        const Line line = ParseLine(file, pos);
        pos = line.next;
        if (line.kind == Kind::Section) {
            if (inside)
                break; // the first section of that name is the one that counts
            if (NamesEqual(line.name, section)) {
                inside = true;
                span.found = true;
                span.headerNext = span.afterLastKey = line.next;
                span.lastHasEnd = EndsInLineFeed(file, line);
            }
            continue;
        }
        if (!inside || line.kind != Kind::Key)
            continue;
        if (!span.keyFound && NamesEqual(line.name, key)) {
            span.keyFound = true;
            span.key = line;
        }
        span.afterLastKey = line.next;
        span.lastHasEnd = EndsInLineFeed(file, line);
    }
    return span;
}

// What ends a last line that has no line break: a CR there already is half of one.
const char* EndOfLastLine(const std::string& text) { return !text.empty() && text.back() == '\r' ? "\n" : "\r\n"; }

} // namespace

bool NamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (IsAnsiLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> FindValue(std::string_view file, std::string_view section, std::string_view key)
{
    const SectionSpan span = Locate(file, section, key);
    if (!span.keyFound)
        return std::nullopt;
    return std::string(span.key.value);
}

std::string_view CutValue(std::string_view value, std::size_t maxBytes)
{
    std::size_t i = 0;
    while (i < value.size()) {
        const std::size_t step = IsAnsiLeadByte(static_cast<unsigned char>(value[i])) && i + 1 < value.size() ? 2 : 1;
        if (i + step > maxBytes)
            break;
        i += step;
    }
    return value.substr(0, i);
}

std::string SetValue(std::string_view file, std::string_view section, std::string_view key, std::string_view value)
{
    const SectionSpan span = Locate(file, section, key);
    std::string out;
    out.reserve(file.size() + section.size() + key.size() + value.size() + 8);
    if (span.keyFound) {
        // Keep the key as the file spells it; only the value changes.
        out.append(file.substr(0, span.key.begin));
        out.append(span.key.name).append("=").append(value).append("\r\n");
        out.append(file.substr(span.key.next));
    } else if (span.found) {
        out.append(file.substr(0, span.afterLastKey));
        if (!span.lastHasEnd)
            out.append(EndOfLastLine(out));
        out.append(key).append("=").append(value).append("\r\n");
        out.append(file.substr(span.afterLastKey));
    } else {
        out.append(file);
        if (!file.empty() && file.back() != '\n')
            out.append(EndOfLastLine(out));
        out.append("[").append(section).append("]\r\n");
        out.append(key).append("=").append(value).append("\r\n");
    }
    return out;
}

bool IsValidName(std::string_view name)
{
    if (name.empty() || Trim(name) != name || name.front() == '[' || name.front() == ';')
        return false;
    // Lines split on these bytes, also where they are the second byte of a character.
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '=' || c == ']')
            return false;
        if (IsAnsiLeadByte(static_cast<unsigned char>(c))) {
            // Half a character at the end would take the "=" or "]" after it as its second byte.
            if (i + 1 == name.size())
                return false;
            ++i;
        }
    }
    return true;
}

bool IsValidValue(std::string_view value)
{
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace velmora::ini

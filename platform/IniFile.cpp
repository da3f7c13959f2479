/*
 * Joins the byte-level INI parser to files and to UTF-8 callers. A read converts the names to
 * Shift-JIS, searches the text held in m_text and converts the value back; integers and booleans
 * are parsed from that string. A write checks and converts everything, reads the file afresh,
 * edits the text in memory, replaces the file and then keeps the new text for later reads. Const
 * reads fill m_text without a lock, so threads sharing one object need their own guard.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/HexDigit.h"
#include "platform/IniText.h"
#include "platform/TextEncoding.h"

#include <cstdint>

namespace velmora {
namespace {

std::string Quoted(std::string_view name) { return "「" + std::string(name) + "」"; }

// Section and key names are ours, but they cross into the file like values do.
std::string AnsiName(std::string_view name, const std::string& path)
{
    // Checked after conversion, because the parser splits the file's Shift-JIS bytes, not the
    // UTF-8 ones.
    std::optional<std::string> ansi = Utf8ToAnsi(name);
    if (!ansi || !ini::IsValidName(*ansi))
        throw Error(path + " に名前" + Quoted(name) + "のキーは書き込めません");
    return *ansi;
}

// The file's bytes, or nothing when it is missing or cannot be opened. A file that is no INI file
// (not a regular file, or too large to be one) is refused by name rather than read as defaults.
std::optional<std::string> ReadIni(const std::string& path)
{
    std::error_code ec;
    std::string bytes = ReadRegularFile(path, IniFile::kMaxFileBytes, ec);
    if (ec == std::errc::file_too_large)
        throw Error(path + " は大きすぎるため読めません (" + std::to_string(IniFile::kMaxFileBytes / 1024 / 1024) +
                    " MiB まで)");
    if (ec == std::errc::invalid_argument || ec == std::errc::is_a_directory)
        throw Error(path + " は通常のファイルではないため読めません");
    if (ec)
        return std::nullopt;
    return bytes;
}

} // namespace

IniFile::IniFile(std::string path, bool ownerOnly) : m_path(std::move(path)), m_ownerOnly(ownerOnly) {}

std::string IniFile::WriteErrorMessage(const std::string& path) { return path + " に書き込めません"; }

bool IniFile::ParseInteger(std::string_view text, int& value)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool hex = false;
    if (!text.empty() && text.front() == '$') {
        hex = true;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = true;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    // Decimal must fit a signed 32-bit integer; hexadecimal may use all 32 bits ("$FFFFFFFF" = -1).
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        const int digit = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return false;
        // Cannot overflow: the magnitude was at most 0xFFFFFFFF before this step, so times 16 plus
        // 15 still fits in 64 bits.
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (magnitude > limit)
            return false;
    }
    // "-5" wraps to 0xFFFFFFFB here and becomes -5 below; "-$FFFFFFFF" becomes 1.
    const auto bits = static_cast<std::uint32_t>(negative ? 0u - magnitude : magnitude);
    value = static_cast<std::int32_t>(bits);
    return true;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    // A name that cannot be converted gives def before the file is even read.
    const std::optional<std::string> ansiSection = Utf8ToAnsi(section);
    const std::optional<std::string> ansiKey = Utf8ToAnsi(key);
    if (!ansiSection || !ansiKey)
        return std::string(def);
    const std::optional<std::string> value = ini::FindValue(Text(), *ansiSection, *ansiKey);
    if (!value)
        return std::string(def);
    return AnsiToUtf8(ini::CutValue(*value));
}

const std::string& IniFile::Text() const
{
    // An unreadable file is remembered as empty, so one created later by another program stays
    // unseen by this object until it writes. When ReadIni throws, m_text stays unset and the next
    // read tries again.
    if (!m_text)
        m_text = ReadIni(m_path).value_or(std::string());
    return *m_text;
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    int value = def;
    return ParseInteger(ReadString(section, key, ""), value) ? value : def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    WriteStrings(section, {{key, value}});
}

void IniFile::WriteStrings(std::string_view section, const Entries& entries)
{
    const std::string ansiSection = AnsiName(section, m_path);
    std::vector<std::pair<std::string, std::string>> ansi;
    ansi.reserve(entries.size());
    for (const auto& [key, value] : entries)
        ansi.emplace_back(AnsiName(key, m_path), AnsiValue(key, value));

    std::error_code ec;
    // Read anew, not taken from m_text, so keys another program changed since the first read
    // survive.
    std::string text = ReadRegularFile(m_path, kMaxFileBytes, ec);
    // Only a missing file may start from empty text; going on after another error could replace
    // the existing keys with just these.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw Error(WriteErrorMessage(m_path));
    // Each step edits the text the last one left: the first key may add the section, the next
    // lands under it, and a key listed twice keeps its later value.
    for (const auto& [key, value] : ansi)
        text = ini::SetValue(text, ansiSection, key, value);
    if (!WriteFileAtomically(m_path, text, ec, m_ownerOnly))
        throw Error(WriteErrorMessage(m_path));
    // Set only after the replacement succeeded, so a failed write leaves reads on the old text.
    m_text = std::move(text);
}

std::string IniFile::AnsiValue(std::string_view key, std::string_view value) const
{
    std::optional<std::string> ansi = Utf8ToAnsi(value);
    if (!ansi)
        throw Error(m_path + " の" + Quoted(key) + "に Shift-JIS で表せない文字があるため書き込めません");
    if (!ini::IsValidValue(*ansi))
        throw Error(m_path + " の" + Quoted(key) + "に改行や NUL 文字は書き込めません");
    return *ansi;
}

void IniFile::CheckValue(std::string_view key, std::string_view value) const { (void)AnsiValue(key, value); }

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    // Every int survives the round trip: -2147483648 has magnitude 0x80000000, just within
    // ParseInteger's negative limit.
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

} // namespace velmora

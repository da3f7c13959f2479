/*
 * Checks file name patterns and expands them into the names files are stored under. Parse splits a
 * pattern into literal and token pieces, or returns a message; NamePatternProblem returns just
 * that message, while ExpandNamePattern throws it or joins the text of each piece in order. The
 * clock and random bytes come in through NameSources, so the expansion itself has no other
 * changing input.
 */
#include "accounts/NamePattern.h"

#include "platform/Error.h"
#include "platform/SecureRandom.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace velmora {
namespace {

constexpr std::size_t kDefaultRandom = 8;
constexpr std::size_t kMinRandom = 4;
constexpr std::size_t kMaxRandom = 32;

enum class Kind { Text, Name, Stem, Ext, Date, Time, Random };

// The text is a view into the parsed pattern, so a piece must not outlive the pattern's
// characters.
struct Piece {
    Kind kind = Kind::Text;
    std::string_view text; // the literal text, or the token as written
    std::size_t count = 0; // characters of a random piece
};

// The count of "{random:N}", or nothing when N is not a whole number in range.
std::optional<std::size_t> RandomCount(std::string_view digits)
{
    // Two digits at most keep the sum below 100, so it cannot overflow. "08" is accepted as 8, but
    // "008" is refused.
    if (digits.empty() || digits.size() > 2)
        return std::nullopt;
    std::size_t count = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    if (count < kMinRandom || count > kMaxRandom)
        return std::nullopt;
    return count;
}

// Expects the token with both braces, so its size is at least 2 and the subtraction cannot wrap.
// "{}" leaves an empty word, which matches nothing.
std::optional<Piece> Token(std::string_view token)
{
    const std::string_view inner = token.substr(1, token.size() - 2);
    static constexpr std::pair<std::string_view, Kind> kFixed[] = {
        {"name", Kind::Name}, {"stem", Kind::Stem}, {"ext", Kind::Ext},
        {"date", Kind::Date}, {"time", Kind::Time}, {"random", Kind::Random},
    };
    for (const auto& [word, kind] : kFixed)
        if (inner == word)
            return Piece{kind, token, kind == Kind::Random ? kDefaultRandom : 0};
    constexpr std::string_view randomWith = "random:";
    if (inner.substr(0, randomWith.size()) == randomWith)
        if (const auto count = RandomCount(inner.substr(randomWith.size())))
            return Piece{Kind::Random, token, *count};
    return std::nullopt;
}

// Marks where a run of literal text stops. A "}" outside a token is not special and stays literal,
// and bytes from 0x80 on pass, so UTF-8 text is kept whole.
bool IsSpecial(unsigned char c) { return c == '{' || c == '/' || c < 0x20 || c == 0x7f; }

// The pattern in pieces, or the message naming what is wrong with it.
std::string Parse(std::string_view pattern, std::vector<Piece>& pieces)
{
    if (pattern.empty())
        return ""; // the file's own name
    for (std::size_t at = 0; at < pattern.size();) {
        const unsigned char c = static_cast<unsigned char>(pattern[at]);
        if (c == '/')
            return "名前のパターンに「/」は使えません";
        if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            return std::string("名前のパターンに制御文字 (") + code + ") は使えません";
        }
        if (c != '{') {
            // The character at this position has already passed the checks, so the run holds at
            // least one and the loop always moves forward.
            std::size_t stop = at + 1;
            while (stop < pattern.size() && !IsSpecial(static_cast<unsigned char>(pattern[stop])))
                ++stop;
            pieces.push_back(Piece{Kind::Text, pattern.substr(at, stop - at)});
            at = stop;
            continue;
        }
        // Searching for either brace finds a token that is still open when the next begins:
        // "{da{time}" is reported as "{da". With no brace left, substr cuts the excess length and
        // the message shows the rest of the pattern.
        const std::size_t close = pattern.find_first_of("}{", at + 1);
        if (close == std::string_view::npos || pattern[close] != '}')
            return "名前のパターンの「" + std::string(pattern.substr(at, close - at)) + "」が「}」で閉じていません";
        const std::string_view token = pattern.substr(at, close + 1 - at);
        const auto piece = Token(token);
        if (!piece)
            return "名前のパターンの「" + std::string(token) +
                   "」は使えません (使えるのは {name} {stem} {ext} {date} {time} {random} {random:N}、N は 4 から 32)";
        pieces.push_back(*piece);
        at = close + 1;
    }
    // {stem} and {ext} alone (and dots) can give "", "." or "..": no name for a file.
    for (const Piece& piece : pieces)
        if (piece.kind != Kind::Ext &&
            (piece.kind != Kind::Text || piece.text.find_first_not_of('.') != std::string_view::npos))
            return "";
    // Reached when the pieces are only {ext} and dots: ".{ext}" would name a file without an
    // extension ".".
    return "名前のパターン「" + std::string(pattern) + "」では名前が空になることがあります";
}

// Where the extension of a name begins (its size when it has none).
std::size_t ExtensionAt(std::string_view name)
{
    // "a.tar.gz" splits at 5, giving ".gz". When the last dot is among the leading ones, or the
    // name is all dots, there is no extension and the stem is the whole name.
    const std::size_t dot = name.rfind('.');
    const std::size_t first = name.find_first_not_of('.');
    if (dot == std::string_view::npos || first == std::string_view::npos || dot < first)
        return name.size();
    return dot;
}

std::string Digits(int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

std::string RandomText(std::size_t count, const NameSources& sources)
{
    static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Bytes from 252 on are thrown away: 252 is a multiple of 36, so every character is as likely.
    constexpr unsigned kLimit = 256 - 256 % kAlphabet.size();
    std::string text;
    unsigned char bytes[kMaxRandom];
    while (text.size() < count) {
        const std::size_t wanted = count - text.size();
        // The count is at most kMaxRandom, so the request fits the buffer. Each round asks only
        // for the characters still missing after rejected bytes: 37 gives 37 % 36 = 1, "b", while
        // 255 is dropped and drawn again.
        sources.randomBytes(bytes, wanted);
        for (std::size_t i = 0; i < wanted; ++i)
            if (bytes[i] < kLimit)
                text += kAlphabet[bytes[i] % kAlphabet.size()];
    }
    return text;
}

} // namespace

NameSources SystemNameSources()
{
    return NameSources{[] { return ToLocalTime(std::time(nullptr)); }, SecureRandomBytes};
}

std::string NamePatternProblem(std::string_view pattern)
{
    std::vector<Piece> pieces;
    return Parse(pattern, pieces);
}

std::string ExpandNamePattern(std::string_view pattern, std::string_view ownName, const NameSources& sources)
{
    // An empty pattern parses without error into no pieces, so without this return the name would
    // come out empty.
    if (pattern.empty())
        return std::string(ownName);
    std::vector<Piece> pieces;
    // The pattern is checked again here, before the clock or random source is used, so callers
    // need not have called NamePatternProblem first.
    if (const std::string problem = Parse(pattern, pieces); !problem.empty())
        throw Error(problem);
    // {stem} and {ext} are cut at the same place, so together they give back the own name:
    // "{stem}-{random:4}{ext}" turns "photo.jpg" into something like "photo-k3x9.jpg".
    const std::size_t ext = ExtensionAt(ownName);
    std::optional<LocalTime> now; // one reading of the clock per name: {date} and {time} agree
    const auto clock = [&]() -> const LocalTime& {
        // The clock is read at the first {date} or {time}, and not at all for a pattern without
        // them.
        if (!now)
            now = sources.now();
        return *now;
    };
    std::string name;
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Kind::Text:
            name += piece.text;
            break;
        case Kind::Name:
            name += ownName;
            break;
        case Kind::Stem:
            name += ownName.substr(0, ext);
            break;
        case Kind::Ext:
            name += ownName.substr(ext);
            break;
        case Kind::Date:
            name += Digits(clock().year, 4) + Digits(clock().month, 2) + Digits(clock().day, 2);
            break;
        case Kind::Time:
            name += Digits(clock().hour, 2) + Digits(clock().minute, 2) + Digits(clock().second, 2);
            break;
        case Kind::Random:
            // Every {random} piece draws its own characters, so two in one pattern are independent
            // of each other.
            name += RandomText(piece.count, sources);
            break;
        }
    }
    return name;
}

} // namespace velmora

/*
 * Keeps a bounded log of uploads in a text file, one line per upload, and reads it back. Appending
 * hands AppendShared the formatted line and a callback that cuts content down to its last kept
 * lines. Reading loads the file whole, drops blank lines and takes the tail, and RecentUploads
 * parses that tail from its end. Nothing is cached between calls, and failures become an Error
 * with the path in its message.
 */
#include "app/history/History.h"

#include "platform/AtomicFile.h"
#include "platform/ConfigDir.h"
#include "platform/Error.h"
#include "platform/SharedAppend.h"

#include <algorithm>
#include <optional>

namespace velmora {
namespace {

// A history far larger than the kept lines can only be something else in its place.
constexpr std::size_t kMaxHistoryBytes = 16u << 20;

// The views point into content, which must outlive them. "a\nb" and "a\nb\n" both give two lines,
// since a final LF opens no further one, while "a\n\nb" gives three with an empty one in the
// middle.
std::vector<std::string_view> Lines(std::string_view content)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < content.size();) {
        const std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(content.substr(start));
            break;
        }
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string Reason(const std::error_code& ec)
{
    if (ec == std::errc::invalid_argument)
        return "普通のファイルではありません";
    return ec.message();
}

} // namespace

std::string HistoryPath() { return ConfigDir() + "history.tsv"; }

void AppendHistory(const std::string& path, const HistoryEntry& entry)
{
    std::error_code ec;
    const auto shorten = [](const std::string& content) -> std::optional<std::string> {
        const std::vector<std::string_view> lines = Lines(content);
        if (lines.size() <= kHistoryKept)
            return std::nullopt;
        std::string kept;
        // With 1003 lines the copy starts at index 3 and keeps 1000. Each gets an LF, even a last
        // line that had none.
        for (std::size_t i = lines.size() - kHistoryKept; i < lines.size(); ++i) {
            kept.append(lines[i]);
            kept += '\n';
        }
        return kept;
    };
    if (!AppendShared(path, HistoryLine(entry), shorten, ec))
        throw Error("履歴ファイル " + path + " に書き込めませんでした: " + Reason(ec));
}

std::vector<std::string> ReadHistoryLines(const std::string& path, std::size_t count)
{
    std::error_code ec;
    const std::string content = ReadRegularFile(path, kMaxHistoryBytes, ec);
    // Tested before the general error, so that a history not yet written reads as empty instead of
    // throwing.
    if (ec == std::errc::no_such_file_or_directory)
        return {};
    if (ec)
        throw Error("履歴ファイル " + path + " を読めませんでした: " + Reason(ec));
    std::vector<std::string_view> lines = Lines(content);
    // A line cut short by a full disk is no entry; the ones around it still are.
    std::erase_if(lines, [](std::string_view line) { return line.empty() || line == "\r"; });
    count = std::min(count, kHistoryKept);
    // The comparison guards an unsigned subtraction: 3 lines with a count of 10 would otherwise
    // wrap to a huge index.
    const std::size_t first = lines.size() > count ? lines.size() - count : 0;
    std::vector<std::string> result;
    for (std::size_t i = first; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // back() needs a non-empty line, which the erase above ensures.
        if (line.back() == '\r')
            line.remove_suffix(1);
        result.emplace_back(line);
    }
    return result;
}

std::vector<HistoryEntry> RecentUploads(const std::string& path, std::size_t count)
{
    std::vector<HistoryEntry> entries;
    // Reads the whole kept tail rather than count lines, because lines that fail to parse must be
    // made up for by older ones.
    const std::vector<std::string> lines = ReadHistoryLines(path);
    for (auto it = lines.rbegin(); it != lines.rend() && entries.size() < count; ++it)
        if (std::optional<HistoryEntry> entry = ParseHistoryLine(*it))
            entries.push_back(std::move(*entry));
    return entries;
}

} // namespace velmora

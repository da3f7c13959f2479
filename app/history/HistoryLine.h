#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// One stored file as the history keeps it.
struct HistoryEntry {
    std::string time;    // local time, ISO 8601 with the offset: 2026-12-16T10:14:33+09:00
    std::string account; // the account's name
    std::string address; // the public address the upload gave
};

// The entry as one line of history.tsv: the three values joined by tabs, ending in LF. A tab, a
// line break or another control character inside a value (a file name may hold them) is written
// as a backslash escape (\t, \n, \r, \\, \xHH), so a value never breaks its line or its column.
std::string HistoryLine(const HistoryEntry& entry);

// A line of the file (without its line end) back as its entry; nothing for a line that is not
// three tab-separated values.
std::optional<HistoryEntry> ParseHistoryLine(std::string_view line);

// The moment as local time in ISO 8601 with the offset from UTC.
std::string LocalTimeText(std::time_t moment);

} // namespace velmora

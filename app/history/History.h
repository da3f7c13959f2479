#pragma once

#include "app/history/HistoryLine.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace velmora {

// The lines the history keeps: older ones are dropped. The file itself never holds more (people
// read it too); once it is full each append rewrites its ~100 KB, a small cost beside an upload.
constexpr std::size_t kHistoryKept = 1000;

// history.tsv in the configuration folder.
std::string HistoryPath();

// Appends the stored file's line (no credentials: time, account name, address) to the history
// file at path. Past the kept lines and their slack the file is rewritten atomically with its
// last kept lines. Throws Error naming the file when it cannot be written.
void AppendHistory(const std::string& path, const HistoryEntry& entry);

// The last `count` lines of the file as they are stored, oldest first (at most the kept lines).
// A missing file has none; an unreadable one throws Error naming it.
std::vector<std::string> ReadHistoryLines(const std::string& path, std::size_t count = kHistoryKept);

// The same lines as entries, newest first; lines that are no entry are passed over.
std::vector<HistoryEntry> RecentUploads(const std::string& path, std::size_t count);

} // namespace velmora

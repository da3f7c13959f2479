#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora {

// "velmora history [--count N]": prints the lines of the history file of published files as they
// are stored (time, account, address, tab-separated), newest last; all kept lines, or the last N.
// Returns the exit code: 0 (also for an empty or missing history), 1 when the file cannot be read,
// 2 for a usage error.
int RunHistoryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string HistoryUsageText();

} // namespace velmora

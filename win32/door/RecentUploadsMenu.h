#pragma once

#include <string>
#include <vector>
#include <windows.h>

namespace velmora::win32 {

// The door's "最近の公開(&R)" submenu, filled each time it opens.

// Fills `menu` (emptied first) with the history's last ten addresses newest first, items
// "&1 name" … "1&0 name" with ids firstId…firstId+9; an empty history gives one disabled "(なし)".
// Returns the addresses in item order (index = id - firstId).
std::vector<std::string> FillRecentUploadsMenu(HMENU menu, const std::string& historyPath, UINT firstId);

} // namespace velmora::win32

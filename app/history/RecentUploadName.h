#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// What the recent-uploads menu shows for an address: its last path part, percent-decoded when that
// gives UTF-8 text, else as it stands (escapes of Shift-JIS bytes say more than mojibake); the
// whole address when it ends in "/".
std::string AddressOwnName(const std::string& address);

// The menu item for the index-th address (0 to 9): "&1 name" … "&9 name", "1&0 name", the digit
// choosing it from the keyboard; an "&" of the name is doubled so that it shows as itself.
std::string RecentUploadCaption(std::size_t index, const std::string& ownName);

} // namespace velmora

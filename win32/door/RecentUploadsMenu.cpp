/*
 * Rebuilds the recent uploads submenu from the history file and returns the addresses behind its
 * items, so that a chosen id leads back to its address.
 */
#include "win32/door/RecentUploadsMenu.h"

#include "app/history/History.h"
#include "app/history/RecentUploadName.h"
#include "platform/Error.h"
#include "platform/WideText.h"

namespace velmora::win32 {
namespace {

// Matches the ten ids from IDM_RECENT_FIRST to IDM_RECENT_LAST (3000 to 3009); further items would
// get ids the door does not handle as recent ones.
constexpr std::size_t kShown = 10;

} // namespace

std::vector<std::string> FillRecentUploadsMenu(HMENU menu, const std::string& historyPath, UINT firstId)
{
    while (::GetMenuItemCount(menu) > 0) {
        // A failed delete leaves the count unchanged, so going on would loop forever.
        if (!::DeleteMenu(menu, 0, MF_BYPOSITION))
            break;
    }
    std::vector<HistoryEntry> entries;
    try {
        entries = RecentUploads(historyPath, kShown);
    } catch (const Error&) {
        // An unreadable history shows as an empty one; the menu is no place for the reason.
    }
    std::vector<std::string> addresses;
    if (entries.empty()) {
        ::AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, L"(なし)");
        return addresses;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::wstring caption = Utf8ToWide(RecentUploadCaption(i, AddressOwnName(entries[i].address)));
        ::AppendMenuW(menu, MF_STRING, firstId + static_cast<UINT>(i), caption.c_str());
        addresses.push_back(entries[i].address);
    }
    return addresses;
}

} // namespace velmora::win32

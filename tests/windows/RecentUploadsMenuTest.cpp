// The door's recent-uploads submenu on Windows: the history's last ten, newest first, each by its
// own name behind the digit that chooses it; an empty or missing history shows "(なし)".
#include "win32/door/RecentUploadsMenu.h"
#include "app/history/History.h"
#include "platform/WideText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>

using namespace velmora;
using namespace velmora::win32;

namespace {

// The base of the command ids: entries are expected to count up from here, so ten of them take
// 4000 to 4009.
constexpr UINT kFirstId = 4000;

struct Item {
    std::string text;
    UINT id = 0;
    bool enabled = false;

    // Lets a test compare text, id and enabled state of an entry in a single EXPECT_EQ.
    bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* out)
{
    *out << item.id << " " << item.text << (item.enabled ? "" : " (off)");
}

// Reads the menu back through the Win32 calls, by position, so the tests check what Windows holds
// and not what the filling code meant to put there. An invalid menu gives a count of -1, the loop
// does not run and the list is empty.
std::vector<Item> Items(HMENU menu)
{
    std::vector<Item> items;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        // Either flag makes an entry count as off, because both keep it from being chosen.
        items.push_back({WideToUtf8(text), ::GetMenuItemID(menu, i), (state & (MF_GRAYED | MF_DISABLED)) == 0});
    }
    return items;
}

class RecentUploadsMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps runs at the same time apart. Tests within one process share the
        // folder name, so TearDown has to remove the folder before the next test starts.
        m_folder =
            std::filesystem::temp_directory_path() / ("velmora-recent-" + std::to_string(::GetCurrentProcessId()));
        std::filesystem::create_directories(m_folder);
        // Only the path is made here, not the file, so a test that records nothing fills its menu
        // from a history that does not exist.
        m_history = WideToUtf8((m_folder / "history.tsv").wstring());
        m_menu = ::CreatePopupMenu();
    }
    void TearDown() override
    {
        ::DestroyMenu(m_menu);
        // With an error code a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    void Record(const std::string& address) { AppendHistory(m_history, {"2026-12-16T10:00:00+09:00", "acc", address}); }

    std::filesystem::path m_folder;
    std::string m_history;
    HMENU m_menu = nullptr;
};

} // namespace

TEST_F(RecentUploadsMenuTest, AnEmptyHistoryShowsOneDisabledNone)
{
    // Something left from before is emptied first.
    ::AppendMenuW(m_menu, MF_STRING, 1, L"old");
    EXPECT_TRUE(FillRecentUploadsMenu(m_menu, m_history, kFirstId).empty());
    const std::vector<Item> items = Items(m_menu);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "(なし)");
    EXPECT_FALSE(items[0].enabled);
}

TEST_F(RecentUploadsMenuTest, ShowsTheLastTenNewestFirstByTheirOwnNames)
{
    // Twelve files and the two below make 14 records. The last ten are a&b.txt, the
    // percent-encoded name and file12 down to file5, so index 9 is file5.
    for (int i = 1; i <= 12; ++i)
        Record("http://s/up/file" + std::to_string(i) + ".txt");
    Record("http://s/%E5%86%99%E7%9C%9F%201.png");
    Record("http://s/a&b.txt");

    const std::vector<std::string> addresses = FillRecentUploadsMenu(m_menu, m_history, kFirstId);
    ASSERT_EQ(addresses.size(), 10u);
    EXPECT_EQ(addresses[0], "http://s/a&b.txt");
    EXPECT_EQ(addresses[1], "http://s/%E5%86%99%E7%9C%9F%201.png");
    EXPECT_EQ(addresses[9], "http://s/up/file5.txt");

    const std::vector<Item> items = Items(m_menu);
    ASSERT_EQ(items.size(), 10u);
    // In menu text a single & marks the key that chooses the entry, so the one in the file name
    // must be doubled to be shown. The address keeps its single &.
    EXPECT_EQ(items[0], (Item{"&1 a&&b.txt", kFirstId, true}));
    EXPECT_EQ(items[1], (Item{"&2 写真 1.png", kFirstId + 1, true}));
    EXPECT_EQ(items[2], (Item{"&3 file12.txt", kFirstId + 2, true}));
    // The tenth entry is chosen with 0: the mark stands before the second digit, since 1 already
    // belongs to the first entry.
    EXPECT_EQ(items[9], (Item{"1&0 file5.txt", kFirstId + 9, true}));

    // Filled again when it opens next: an upload made meanwhile is first.
    Record("http://s/new.txt");
    EXPECT_EQ(FillRecentUploadsMenu(m_menu, m_history, kFirstId)[0], "http://s/new.txt");
    EXPECT_EQ(Items(m_menu).size(), 10u);
    EXPECT_EQ(Items(m_menu)[0].text, "&1 new.txt");
}

#include "win32/dialogs/DialogSupport.h"

#include "platform/WideText.h"

#include <algorithm>
#include <vector>

namespace velmora::win32 {

namespace {

constexpr int kGap = 8;

// The start of a span of `length` placed at `wanted`, moved the least to lie in [low, high).
int Within(int wanted, int length, int low, int high) { return std::max(low, std::min(wanted, high - length)); }

bool Intersects(const RECT& a, const RECT& b)
{
    RECT common;
    return IntersectRect(&common, &a, &b) != FALSE;
}

bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT At(POINT corner, int width, int height) { return {corner.x, corner.y, corner.x + width, corner.y + height}; }

POINT BesideDoor(int width, int height, const RECT& door, const RECT& screen)
{
    const int alignedTop = Within(door.top, height, screen.top, screen.bottom);
    const int alignedLeft = Within(door.left, width, screen.left, screen.right);
    const POINT right{door.right + kGap, alignedTop};
    const POINT candidates[] = {
        right,
        {door.left - kGap - width, alignedTop},
        {alignedLeft, door.bottom + kGap},
        {alignedLeft, door.top - kGap - height},
    };
    for (const POINT& corner : candidates) {
        const RECT placed = At(corner, width, height);
        if (Contains(screen, placed) && !Intersects(placed, door))
            return corner;
    }
    return {Within(right.x, width, screen.left, screen.right), alignedTop};
}

// The door among the dialog's owners (a dialog opened from another one is owned by that one).
HWND DoorOf(HWND dialog)
{
    for (HWND owner = GetWindow(dialog, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER)) {
        wchar_t name[16] = {};
        GetClassNameW(owner, name, 16);
        if (wcscmp(name, L"TfrmMain") == 0)
            return owner;
    }
    return nullptr;
}

} // namespace

std::string ItemText(HWND dialog, int id)
{
    const HWND item = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthW(item);
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(item, text.data(), length + 1);
    std::string utf8 = WideToUtf8(std::wstring_view(text.data()));
    // A password passes through here too: no copy of it stays behind in this buffer.
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    return utf8;
}

void SetItemText(HWND dialog, int id, const std::string& text)
{
    SetDlgItemTextW(dialog, id, Utf8ToWide(text).c_str());
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

HINSTANCE DialogModule() { return GetModuleHandleW(nullptr); }

void PlaceDialog(HWND dialog, const POINT* wanted)
{
    RECT frame;
    GetWindowRect(dialog, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const HWND owner = DoorOf(dialog);
    const bool door = owner && IsWindowVisible(owner);
    RECT ownerFrame{};
    if (door)
        GetWindowRect(owner, &ownerFrame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(door ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                         : MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    const RECT& screen = monitor.rcWork;
    POINT corner;
    if (wanted) {
        corner = *wanted;
    } else {
        // Centred over the window it was opened from, as a dialog usually appears.
        const HWND parent = GetWindow(dialog, GW_OWNER);
        RECT around = screen;
        if (parent && IsWindowVisible(parent))
            GetWindowRect(parent, &around);
        corner = {(around.left + around.right - width) / 2, (around.top + around.bottom - height) / 2};
    }
    const RECT placed = At(corner, width, height);
    const POINT centre{(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2};
    if (door && (Intersects(placed, ownerFrame) || !PtInRect(&screen, centre)))
        corner = BesideDoor(width, height, ownerFrame, screen);
    SetWindowPos(dialog, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace velmora::win32

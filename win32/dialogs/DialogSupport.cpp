/*
 * Gives the dialogs shared helpers for control text and for their place on the screen. Control
 * text is UTF-16 and is converted to and from the program's UTF-8 strings here. PlaceDialog reads
 * the dialog's current frame and only moves it, so a dialog must have its final size before the
 * call.
 */
#include "win32/dialogs/DialogSupport.h"

#include "app/placement/BesideDoor.h"
#include "platform/WideText.h"

#include <vector>

namespace velmora::win32 {

namespace {

ScreenRect Plain(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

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
    // Read up to the terminator, since GetWindowTextLengthW may report more than is then copied.
    std::string utf8 = WideToUtf8(std::wstring_view(text.data()));
    // A password passes through here too: no copy of it stays behind in this buffer.
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    return utf8;
}

void SetItemText(HWND dialog, int id, const std::string& text)
{
    SetDlgItemTextW(dialog, id, Utf8ToWide(text).c_str());
}

std::string CrLfLines(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // A CR already present is not recognised: CR LF would gain a second CR, so the input must
        // use bare line feeds.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The running executable, so the dialog templates have to be linked into it.
HINSTANCE DialogModule() { return GetModuleHandleW(nullptr); }

void PlaceDialog(HWND dialog, const POINT* wanted)
{
    RECT frame;
    GetWindowRect(dialog, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const HWND owner = DoorOf(dialog);
    // A hidden door counts as absent: it neither picks the monitor nor gets kept clear.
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
        // For a window from 100 to 900 and a dialog 300 wide, (100 + 900 - 300) / 2 = 350 leaves
        // 250 on either side.
        corner = {(around.left + around.right - width) / 2, (around.top + around.bottom - height) / 2};
    }
    const ScreenRect placed{corner.x, corner.y, corner.x + width, corner.y + height};
    // A wanted corner is no exception: it too gives way when the dialog would cover the door.
    if (door && CoversDoor(placed, Plain(ownerFrame), Plain(screen))) {
        const ScreenPoint beside = BesideDoor(width, height, Plain(ownerFrame), Plain(screen));
        corner = {beside.x, beside.y};
    }
    SetWindowPos(dialog, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace velmora::win32

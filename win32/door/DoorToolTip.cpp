/*
 * Shows one text through a single tooltip control in two ways, registered as two tools. The hover
 * tool lets the control watch the door's mouse messages itself; the shown tool appears when
 * ShowNow activates it and goes when Hide deactivates it. SetText updates both, or hovering and
 * ShowNow would show different texts. The door's window procedure has to call Hide when kHideTimer
 * fires.
 */
#include "win32/door/DoorToolTip.h"

#include "platform/WideText.h"

#include <commctrl.h>

namespace velmora::win32 {

namespace {

constexpr UINT_PTR kHoverTool = 1;
constexpr UINT_PTR kShownTool = 2;
constexpr UINT kShownMs = 8000;
constexpr int kTipWidth = 480; // lines longer than this wrap; "\n" breaks a line

TTTOOLINFOW ToolInfo(HWND door, UINT_PTR id, wchar_t* text)
{
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = door;
    info.uId = id;
    info.lpszText = text;
    if (id == kHoverTool) {
        info.uFlags = TTF_SUBCLASS;
        ::GetClientRect(door, &info.rect);
    } else {
        // A tracking tool waits for TTM_TRACKACTIVATE and appears at the screen point set by
        // TTM_TRACKPOSITION.
        info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    }
    return info;
}

} // namespace

DoorToolTip::DoorToolTip(HWND door) : m_door(door), m_wide(L"")
{
    m_tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, door, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
    // Without a control the object still keeps its text, and the other methods skip their
    // messages.
    if (!m_tip)
        return;
    ::SendMessageW(m_tip, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
    for (const UINT_PTR id : {kHoverTool, kShownTool}) {
        TTTOOLINFOW info = ToolInfo(m_door, id, m_wide.data());
        ::SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

DoorToolTip::~DoorToolTip()
{
    if (m_tip)
        ::DestroyWindow(m_tip);
}

void DoorToolTip::SetText(const std::string& text)
{
    m_text = text;
    m_wide = Utf8ToWide(text);
    Update(kHoverTool);
    Update(kShownTool);
}

void DoorToolTip::Update(UINT_PTR id)
{
    if (!m_tip)
        return;
    TTTOOLINFOW info = ToolInfo(m_door, id, m_wide.data());
    ::SendMessageW(m_tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

// Calling it again restarts the 8 seconds, since SetTimer replaces a timer of the same window and
// id.
void DoorToolTip::ShowNow()
{
    if (!m_tip || m_text.empty() || !::IsWindowVisible(m_door))
        return;
    RECT door;
    ::GetWindowRect(m_door, &door);
    TTTOOLINFOW info = ToolInfo(m_door, kShownTool, m_wide.data());
    ::SendMessageW(m_tip, TTM_TRACKPOSITION, 0, MAKELPARAM((door.left + door.right) / 2, door.bottom));
    ::SendMessageW(m_tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
    ::SetTimer(m_door, kHideTimer, kShownMs, nullptr);
}

// Window timers repeat, so the timer is stopped here to make the hiding happen once.
void DoorToolTip::Hide()
{
    ::KillTimer(m_door, kHideTimer);
    if (!m_tip)
        return;
    TTTOOLINFOW info = ToolInfo(m_door, kShownTool, m_wide.data());
    ::SendMessageW(m_tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
}

} // namespace velmora::win32

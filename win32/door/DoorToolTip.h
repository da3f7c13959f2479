#pragma once

#include <windows.h>

#include <string>

namespace velmora::win32 {

// The door's tooltip: its text shows while the pointer rests on the door, and ShowNow shows it at
// once below the door for a while, so a result needs no hovering to be seen.
class DoorToolTip {
public:
    explicit DoorToolTip(HWND door);
    ~DoorToolTip();
    DoorToolTip(const DoorToolTip&) = delete;
    DoorToolTip& operator=(const DoorToolTip&) = delete;

    void SetText(const std::string& text);
    const std::string& text() const { return m_text; }
    void ShowNow();
    // The door's timer for hiding what ShowNow showed went off.
    void Hide();

    static constexpr UINT_PTR kHideTimer = 2;

private:
    void Update(UINT_PTR id);

    HWND m_door;
    HWND m_tip = nullptr;
    std::string m_text;
    std::wstring m_wide;
};

} // namespace velmora::win32

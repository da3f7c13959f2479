#include "platform/WideText.h"
#include "win32/dialogs/DialogSupport.h"

namespace velmora::win32 {

namespace {

HHOOK g_placing = nullptr;

// The message box places itself over its owner; the door, always on top, would cover it. It is
// moved as the other dialogs are, when it is first activated.
LRESULT CALLBACK PlaceMessageBox(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        wchar_t name[16] = {};
        GetClassNameW(box, name, 16);
        if (wcscmp(name, L"#32770") == 0) {
            PlaceDialog(box, nullptr);
            UnhookWindowsHookEx(g_placing);
            g_placing = nullptr;
            return 0;
        }
    }
    return CallNextHookEx(g_placing, code, wParam, lParam);
}

} // namespace

void ShowError(HWND owner, const std::string& message)
{
    // The standard error box, captioned as on every system the program runs on.
    if (!g_placing)
        g_placing = SetWindowsHookExW(WH_CBT, PlaceMessageBox, nullptr, GetCurrentThreadId());
    MessageBoxW(owner, Utf8ToWide(message).c_str(), L"Velmora", MB_OK | MB_ICONERROR);
    if (g_placing) {
        UnhookWindowsHookEx(g_placing);
        g_placing = nullptr;
    }
}

} // namespace velmora::win32

/*
 * Shows a modal box with the program's name, version, credit and web address beside its icon.
 * ShowAbout blocks until the box is closed, while AboutProc fills it, ends it and cleans up. The
 * icon handle travels from WM_INITDIALOG to WM_DESTROY in the dialog's DWLP_USER slot, so no
 * global is needed.
 */
#include "app/Version.h"
#include "win32/dialogs/DialogIds.h"
#include "win32/dialogs/DialogSupport.h"

namespace velmora::win32 {

namespace {

const char* const kCredit = "© Velmora 開発チーム";
const char* const kWebAddress = "https://velmora.example/";

// The program's own icon, the first icon group it carries; null when it has none.
HICON ProgramIcon(int size)
{
    LPWSTR first = nullptr;
    // A resource name is either a small integer in pointer form or a string that is only good
    // during the callback. The string is therefore copied and freed below; the integer must never
    // be freed.
    EnumResourceNamesW(
        DialogModule(), RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
            *reinterpret_cast<LPWSTR*>(found) = IS_INTRESOURCE(name) ? name : _wcsdup(name);
            // Ends the enumeration after the first group.
            return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&first));
    HICON icon = nullptr;
    if (first) {
        icon = static_cast<HICON>(LoadImageW(DialogModule(), first, IMAGE_ICON, size, size, 0));
        if (!IS_INTRESOURCE(first))
            free(first);
    }
    return icon;
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        // The title and the version, as "velmora --version" prints it.
        SetItemText(dialog, IDC_ABOUT_TEXT,
                    std::string("Velmora ") + kVersion + "\r\n" + kCredit + "\r\n" + kWebAddress);
        const HICON own = ProgramIcon(48);
        // Only the program's own icon is stored. The system icon used in its place is shared and
        // must not be destroyed, so the slot then stays null and WM_DESTROY skips it.
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(own));
        SendDlgItemMessageW(dialog, IDC_ABOUT_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(own ? own : LoadIconW(nullptr, IDI_APPLICATION)), 0);
        PlaceDialog(dialog, nullptr);
        return TRUE; // the focus on OK
    }
    case WM_COMMAND:
        // OK, Enter and Escape all close it.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (const auto icon = reinterpret_cast<HICON>(GetWindowLongPtrW(dialog, DWLP_USER)))
            DestroyIcon(icon);
        return FALSE;
    }
    return FALSE;
}

} // namespace

void ShowAbout(HWND owner) { DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutProc, 0); }

} // namespace velmora::win32

/*
 * Asks a question in a modal box that grows to fit it. AskConfirmation passes the question's
 * address as the dialog parameter, and only WM_INITDIALOG uses it, so nothing is kept for later
 * messages. The steps there depend on each other: the text is set, FitToQuestion measures it and
 * resizes the box, and the new frame then gives the corner for PlaceDialog.
 */
#include "win32/dialogs/ConfirmBox.h"

#include "platform/WideText.h"
#include "win32/dialogs/DialogIds.h"
#include "win32/dialogs/DialogSupport.h"

#include <algorithm>

namespace velmora::win32 {

namespace {

// Grows the box to its question: the text's own size, the buttons below it at the right.
void FitToQuestion(HWND box)
{
    const HWND text = GetDlgItem(box, IDC_CONFIRM_TEXT);
    RECT placed;
    GetWindowRect(text, &placed);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&placed), 2);
    // One character more is read for the terminator and cut off again by resize.
    const int length = GetWindowTextLengthW(text);
    std::wstring question(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(text, question.data(), length + 1);
    question.resize(static_cast<std::size_t>(length));
    const HDC dc = GetDC(text);
    // A fresh DC carries the system font; without the control's own font the measured size would
    // be wrong.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
    RECT needed{0, 0, 0, 0};
    // DT_CALCRECT only measures. Without DT_WORDBREAK a long line widens the box instead of
    // wrapping, and DT_NOPREFIX counts an & as a character.
    DrawTextW(dc, question.c_str(), -1, &needed, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    const int textWidth = std::max<int>(placed.right - placed.left, needed.right);
    const int textHeight = std::max<int>(placed.bottom - placed.top, needed.bottom);
    MoveWindow(text, placed.left, placed.top, textWidth, textHeight, FALSE);

    RECT client;
    GetClientRect(box, &client);
    RECT ok;
    GetWindowRect(GetDlgItem(box, IDOK), &ok);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&ok), 2);
    // The gap right of the text also serves below it. In a 300 by 120 client area with the text
    // from 50 to 290, its top at 10 and OK at 80, a text of 400 by 90 gives a margin of 10, width
    // 460, buttons at 110 and height 150; the buttons move 160 right.
    const int margin = client.right - placed.right;
    const int width = std::max<int>(client.right, placed.left + textWidth + margin);
    const int buttonsTop = std::max<int>(ok.top, placed.top + textHeight + margin);
    const int height = buttonsTop + (client.bottom - ok.top);
    for (const int id : {IDOK, IDCANCEL}) {
        const HWND button = GetDlgItem(box, id);
        RECT r;
        GetWindowRect(button, &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        MoveWindow(button, r.left + (width - client.right), buttonsTop, r.right - r.left, r.bottom - r.top, FALSE);
    }
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)));
    SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
}

INT_PTR CALLBACK ConfirmProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* question = reinterpret_cast<const std::string*>(lParam);
        SetItemText(box, IDC_CONFIRM_TEXT, *question);
        SendDlgItemMessageW(box, IDC_CONFIRM_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_QUESTION)), 0);
        FitToQuestion(box);
        // Centred on the screen rather than over the door; PlaceDialog still keeps it off the door.
        RECT frame;
        GetWindowRect(box, &frame);
        // Despite the name this is the top-left corner: on a screen 1920 wide a box of 400 starts
        // at 760.
        const POINT centre{(GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2,
                           (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2};
        PlaceDialog(box, &centre);
        return TRUE; // the focus on OK, the default
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(box, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

bool AskConfirmation(HWND owner, const std::string& question)
{
    return DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(IDD_CONFIRM), owner, ConfirmProc,
                           reinterpret_cast<LPARAM>(&question)) == IDOK;
}

} // namespace velmora::win32

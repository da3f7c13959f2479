/*
 * Lists the stored accounts in a resizable dialog and adds, edits and deletes them. The
 * AccountList on ShowAccountList's stack is reached through DWLP_USER; its names run parallel to
 * the list box lines, so one row number serves both. RefreshList rebuilds the two together and has
 * to follow whatever adds or removes an account, before a row is looked up again. The button
 * handlers run inside Guarded because they may throw. Control places are recorded once at
 * WM_INITDIALOG, and later sizes are worked out from those.
 */
#include "accounts/AccountListLogic.h"
#include "accounts/AccountStore.h"
#include "platform/Error.h"
#include "platform/WideText.h"
#include "win32/dialogs/AccountEditDialog.h"
#include "win32/dialogs/ConfirmBox.h"
#include "win32/dialogs/DialogIds.h"
#include "win32/dialogs/DialogSupport.h"

#include <vector>

namespace velmora::win32 {

namespace {

// Where the list was designed to appear, and its smallest client area (screen pixels).
constexpr POINT kDesignedPlace{298, 195};
constexpr SIZE kMinimumClient{112, 173};

enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };

struct AnchoredControl {
    int id;
    int anchors;
    RECT design{}; // its place in the client area as first shown
};

struct AccountList {
    std::vector<std::string> names; // the lines' accounts, as the store's bytes
    std::vector<AnchoredControl> anchored{
        {IDC_LST_ACCOUNTS, Left | Top | Right | Bottom},
        {IDC_BTN_NEW, Top | Right},
        {IDC_BTN_EDIT, Top | Right},
        {IDC_BTN_DELETE, Top | Right},
        {IDCANCEL, Right | Bottom},
    };
    // Stays zero until WM_INITDIALOG has measured the dialog; WM_SIZE takes zero to mean that
    // there is nothing to lay out from yet.
    SIZE designClient{};
};

HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_LST_ACCOUNTS); }

void RefreshList(HWND dialog, AccountList& list)
{
    const HWND box = List(dialog);
    SendMessageW(box, WM_SETREDRAW, FALSE, 0); // drawn once per refill, not once per line
    SendMessageW(box, LB_RESETCONTENT, 0, 0);
    // names[i] must stay the account of line i, which holds only while the box keeps the order of
    // adding and does not sort.
    list.names = ListAccountNames();
    for (const std::string& name : list.names)
        // Shown as text, carried as bytes: a name that is not UTF-8 still opens its own file.
        SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(name).c_str()));
    SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    // Switching redraw back on does not repaint what was changed meanwhile.
    InvalidateRect(box, nullptr, TRUE);
}

// LB_ERR (-1) when no line is selected, so callers must test the result before using it as an
// index.
int SelectedIndex(HWND dialog) { return static_cast<int>(SendMessageW(List(dialog), LB_GETCURSEL, 0, 0)); }

void SelectLine(HWND dialog, const AccountList& list, int index)
{
    const bool exists = index >= 0 && index < static_cast<int>(list.names.size());
    SendMessageW(List(dialog), LB_SETCURSEL, static_cast<WPARAM>(exists ? index : -1), 0);
}

void NewAccount(HWND dialog, AccountList& list)
{
    AccountForm form;
    AccountFields fields = form.Reset();
    if (!EditAccount(dialog, {"アカウントリストに追加", "追加(&A)"}, form, fields, true,
                     [&form](const AccountFields& typed) { form.Save(typed); }))
        return;
    RefreshList(dialog, list);
    // After a save, fields.name holds the typed name, which finds the new line in the refilled
    // list.
    SelectLine(dialog, list, LineAfterNew(list.names, fields.name));
}

void EditSelected(HWND dialog, const AccountList& list)
{
    const int row = SelectedIndex(dialog);
    if (row < 0) {
        MessageBeep(MB_OK);
        return;
    }
    AccountForm form;
    AccountFields fields = form.Load(list.names[static_cast<std::size_t>(row)]);
    // The result is not needed: the name is fixed here, so the lines of the list stay as they are.
    EditAccount(dialog, {"アカウントの編集", "変更(&A)"}, form, fields, false,
                [&form](const AccountFields& typed) { form.Save(typed); });
}

void DeleteSelected(HWND dialog, AccountList& list)
{
    const int row = SelectedIndex(dialog);
    if (row < 0)
        throw Error(ListIndexError(row));
    const std::string name = list.names[static_cast<std::size_t>(row)];
    if (!AskConfirmation(dialog, DeleteQuestion(name)))
        return;
    DeleteAccount(name);
    RefreshList(dialog, list);
    SelectLine(dialog, list, 0);
}

RECT ClientPlace(HWND dialog, int id)
{
    RECT place;
    GetWindowRect(GetDlgItem(dialog, id), &place);
    // Two points, the rectangle's corners, go from screen to client coordinates, which MoveWindow
    // expects for a child.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Each control keeps its distance to the edges it is anchored to; one anchored to neither edge
// of a direction keeps its size and the left or top.
void FollowSize(HWND dialog, const AccountList& list, int width, int height)
{
    // With the client area 40 wider and 30 higher than designed, the list grows by 40 and 30, the
    // New button moves 40 right, and the IDCANCEL button moves 40 right and 30 down. Working from
    // the design places keeps repeated resizing from adding up errors.
    const int dx = width - list.designClient.cx;
    const int dy = height - list.designClient.cy;
    for (const AnchoredControl& control : list.anchored) {
        RECT r = control.design;
        if (control.anchors & Right) {
            r.right += dx;
            if (!(control.anchors & Left))
                r.left += dx;
        }
        if (control.anchors & Bottom) {
            r.bottom += dy;
            if (!(control.anchors & Top))
                r.top += dy;
        }
        MoveWindow(GetDlgItem(dialog, control.id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

INT_PTR CALLBACK AccountListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* list = reinterpret_cast<AccountList*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        list = reinterpret_cast<AccountList*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        RECT client;
        GetClientRect(dialog, &client);
        list->designClient = {client.right, client.bottom};
        for (AnchoredControl& control : list->anchored)
            control.design = ClientPlace(dialog, control.id);
        PlaceDialog(dialog, &kDesignedPlace);
        Guarded(dialog, [&] {
            RefreshList(dialog, *list);
            SelectLine(dialog, *list, 0);
        });
        SetFocus(List(dialog));
        return FALSE;
    }
    case WM_GETMINMAXINFO: {
        RECT smallest{0, 0, kMinimumClient.cx, kMinimumClient.cy};
        AdjustWindowRectEx(&smallest, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // AdjustWindowRectEx pushes left and top below zero by the frame, so the differences give
        // the outer size the limit is stated in.
        limits->ptMinTrackSize = {smallest.right - smallest.left, smallest.bottom - smallest.top};
        return TRUE;
    }
    case WM_SIZE:
        // WM_SIZE can arrive before WM_INITDIALOG, when the pointer is still null.
        if (list && list->designClient.cx > 0)
            FollowSize(dialog, *list, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BTN_NEW:
            Guarded(dialog, [&] { NewAccount(dialog, *list); });
            return TRUE;
        case IDC_BTN_EDIT:
            Guarded(dialog, [&] { EditSelected(dialog, *list); });
            return TRUE;
        case IDC_BTN_DELETE:
            Guarded(dialog, [&] { DeleteSelected(dialog, *list); });
            return TRUE;
        case IDOK:
            return TRUE; // Enter on the list: only a focused button acts on it
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

void ShowAccountList(HWND owner)
{
    AccountList list;
    DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(IDD_ACCOUNT_LIST), owner, AccountListProc,
                    reinterpret_cast<LPARAM>(&list));
}

} // namespace velmora::win32

/*
 * Runs the modal form for one account and hands what was typed to the caller. EditAccount gathers
 * its arguments in an AccountEdit on its own stack; the procedure keeps the address in DWLP_USER
 * for later messages. ShowFields copies the fields into the controls, and OK reads them back
 * through TypedFields, passes them to save and updates the caller's fields only once save has
 * succeeded. The advanced settings are edited directly in the AccountForm, so they do not pass
 * through AccountFields.
 */
#include "win32/dialogs/AccountEditDialog.h"

#include "platform/WideText.h"
#include "win32/dialogs/AdvancedDialog.h"
#include "win32/dialogs/DialogIds.h"
#include "win32/dialogs/DialogSupport.h"

namespace velmora::win32 {

namespace {

// Where the form was designed to appear (screen pixels).
constexpr POINT kDesignedPlace{265, 351};

// Holds references only, apart from the flag: the caller's objects must outlive the dialog, which
// they do because DialogBoxParamW returns after it has closed.
struct AccountEdit {
    const AccountEditCaptions& captions;
    AccountForm& form;
    AccountFields& fields;
    bool nameEditable;
    const std::function<void(const AccountFields&)>& save;
};

// The line positions must match the order in which ShowFields adds the protocols. No selection
// gives CB_ERR (-1), which falls through to Ftp.
Protocol ChosenProtocol(HWND dialog)
{
    const LRESULT index = SendDlgItemMessageW(dialog, IDC_CMB_PROTOCOL, CB_GETCURSEL, 0, 0);
    return index == 1 ? Protocol::Ftps : index == 2 ? Protocol::Sftp : Protocol::Ftp;
}

// Passive mode is a matter of FTP's data connections; SFTP has none.
void FollowProtocol(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDC_CHK_PASV), ChosenProtocol(dialog) != Protocol::Sftp);
}

void ShowFields(HWND dialog, const AccountEdit& edit)
{
    const AccountFields& fields = edit.fields;
    SetItemText(dialog, IDC_EDT_TITLE, fields.name);
    EnableWindow(GetDlgItem(dialog, IDC_EDT_TITLE), edit.nameEditable);
    SetItemText(dialog, IDC_EDT_HOST, fields.host);
    SetItemText(dialog, IDC_EDT_ID, fields.user);
    SetItemText(dialog, IDC_EDT_PASS, fields.password);
    SetItemText(dialog, IDC_EDT_DIR, fields.dir);
    SetItemText(dialog, IDC_EDT_URL, fields.url);
    CheckDlgButton(dialog, IDC_CHK_PASV, fields.passive ? BST_CHECKED : BST_UNCHECKED);
    const HWND protocols = GetDlgItem(dialog, IDC_CMB_PROTOCOL);
    for (const Protocol protocol : {Protocol::Ftp, Protocol::Ftps, Protocol::Sftp})
        SendMessageW(protocols, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(ProtocolName(protocol)).c_str()));
    // The enum value doubles as the line's index, so Sftp has to be 2 for its line to be chosen
    // and read back.
    SendMessageW(protocols, CB_SETCURSEL, static_cast<WPARAM>(fields.protocol), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the check box has to be brought in line here.
    FollowProtocol(dialog);
}

AccountFields TypedFields(HWND dialog, const AccountEdit& edit)
{
    // Starts from defaults, not from the loaded fields: a member not read below would lose its
    // loaded value on OK.
    AccountFields fields;
    // A name that is not UTF-8 does not survive the field's text: keep the loaded bytes.
    fields.name = edit.nameEditable ? ItemText(dialog, IDC_EDT_TITLE) : edit.fields.name;
    fields.host = ItemText(dialog, IDC_EDT_HOST);
    fields.user = ItemText(dialog, IDC_EDT_ID);
    fields.password = ItemText(dialog, IDC_EDT_PASS);
    fields.dir = ItemText(dialog, IDC_EDT_DIR);
    fields.url = ItemText(dialog, IDC_EDT_URL);
    fields.passive = IsDlgButtonChecked(dialog, IDC_CHK_PASV) == BST_CHECKED;
    fields.protocol = ChosenProtocol(dialog);
    return fields;
}

INT_PTR CALLBACK AccountEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* edit = reinterpret_cast<AccountEdit*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        edit = reinterpret_cast<AccountEdit*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetWindowTextW(dialog, Utf8ToWide(edit->captions.title).c_str());
        SetItemText(dialog, IDC_BTN_OK, edit->captions.ok);
        ShowFields(dialog, *edit);
        PlaceDialog(dialog, &kDesignedPlace);
        // The first field that can be typed into (the name is fixed while an account is edited).
        SetFocus(GetDlgItem(dialog, edit->nameEditable ? IDC_EDT_TITLE : IDC_EDT_HOST));
        // TRUE would let the dialog manager set the focus to its own choice and undo the call
        // above.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CMB_PROTOCOL:
            if (HIWORD(wParam) == CBN_SELCHANGE)
                FollowProtocol(dialog);
            return TRUE;
        case IDC_BTN_ADVANCED:
            // The protocol comes from the combo box, so a choice not yet saved already counts.
            EditAdvancedSettings(dialog, edit->form.advanced(), ChosenProtocol(dialog) == Protocol::Sftp);
            return TRUE;
        case IDC_BTN_OK: {
            const AccountFields typed = TypedFields(dialog, *edit);
            if (Guarded(dialog, [&] { edit->save(typed); })) {
                edit->fields = typed;
                EndDialog(dialog, IDOK);
            }
            return TRUE;
        }
        case IDOK:
            return TRUE; // Enter in a field must not close the form: only a focused button acts on it
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

bool EditAccount(HWND owner, const AccountEditCaptions& captions, AccountForm& form, AccountFields& fields,
                 bool nameEditable, const std::function<void(const AccountFields&)>& save)
{
    AccountEdit edit{captions, form, fields, nameEditable, save};
    return DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(IDD_ACCOUNT_EDIT), owner, AccountEditProc,
                           reinterpret_cast<LPARAM>(&edit)) == IDOK;
}

} // namespace velmora::win32

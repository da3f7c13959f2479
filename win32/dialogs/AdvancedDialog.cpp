/*
 * Edits an account's advanced settings on a working copy. EditAdvancedSettings copies the caller's
 * settings into an Advanced and copies them back only after OK, so Cancel drops the changes, a
 * forgotten trust included. Pattern, check box and key file stay in the controls until Current
 * lays them over the copy, while ForgetTrust changes the copy at once. The example label and the
 * OK button both ask PatternProblem about the result of Current, so the label shows beforehand why
 * OK would refuse.
 */
#include "win32/dialogs/AdvancedDialog.h"

#include "platform/WideText.h"
#include "win32/dialogs/DialogIds.h"
#include "win32/dialogs/DialogSupport.h"

#include <commdlg.h>

#include <cstdlib>
#include <vector>

namespace velmora::win32 {

namespace {

// The own name the example is shown for.
const std::string kExampleFile = "report.pdf";

struct Advanced {
    AdvancedSettings settings;
    bool sftp = false;
};

AdvancedSettings Current(HWND dialog, const Advanced& state)
{
    // Starting from the copy keeps what has no control to read back, such as the trust.
    AdvancedSettings settings = state.settings;
    settings.namePattern = ItemText(dialog, IDC_EDT_NAME_PATTERN);
    settings.encodeAddress = IsDlgButtonChecked(dialog, IDC_CHK_ENCODE_ADDRESS) == BST_CHECKED;
    settings.keyFile = ItemText(dialog, IDC_EDT_KEY_FILE);
    return settings;
}

void ShowTrust(HWND dialog, const Advanced& state)
{
    const std::string text = state.settings.TrustText();
    // The edit control breaks lines at CR LF, so bare line feeds are converted first.
    SetItemText(dialog, IDC_EDT_TRUST, text.empty() ? std::string("なし") : CrLfLines(text));
    EnableWindow(GetDlgItem(dialog, IDC_BTN_FORGET), state.settings.HasTrust());
}

void ShowExample(HWND dialog, const Advanced& state)
{
    // While the pattern is refused the reason stands where the example would.
    const AdvancedSettings now = Current(dialog, state);
    const std::string problem = now.PatternProblem();
    SetItemText(dialog, IDC_LBL_EXAMPLE, problem.empty() ? "次の名前の例: " + now.ExampleName(kExampleFile) : problem);
}

std::wstring KeyFolder(const std::wstring& current)
{
    if (!current.empty())
        return current;
    // Null when the variable is not set; the empty result then leaves the chooser without a
    // starting folder.
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    return profile ? std::wstring(profile) + L"\\.ssh" : std::wstring();
}

void ChooseKeyFile(HWND dialog)
{
    // Zero-filled, so an empty field leaves an empty string and a copied path is already
    // terminated. MAX_PATH is 260, giving 1040 characters; the size test below lets in at most
    // 1039 and leaves the last zero alone.
    std::vector<wchar_t> path(MAX_PATH * 4, L'\0');
    const std::wstring current = Utf8ToWide(ItemText(dialog, IDC_EDT_KEY_FILE));
    const std::wstring folder = KeyFolder(current);
    if (!current.empty() && current.size() < path.size())
        current.copy(path.data(), current.size());
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = dialog;
    chooser.lpstrFile = path.data();
    chooser.nMaxFile = static_cast<DWORD>(path.size());
    // The key folder is offered only for an empty field, so that it does not compete with a path
    // already entered.
    chooser.lpstrInitialDir = current.empty() && !folder.empty() ? folder.c_str() : nullptr;
    chooser.lpstrTitle = L"鍵ファイルの選択";
    chooser.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (GetOpenFileNameW(&chooser))
        SetDlgItemTextW(dialog, IDC_EDT_KEY_FILE, path.data());
}

INT_PTR CALLBACK AdvancedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<Advanced*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<Advanced*>(lParam);
        // Stored before the controls are filled: setting an edit control's text can send EN_CHANGE
        // back into this procedure, and that handler uses the pointer.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetItemText(dialog, IDC_EDT_NAME_PATTERN, state->settings.namePattern);
        ShowExample(dialog, *state);
        CheckDlgButton(dialog, IDC_CHK_ENCODE_ADDRESS, state->settings.encodeAddress ? BST_CHECKED : BST_UNCHECKED);
        SetItemText(dialog, IDC_EDT_KEY_FILE, state->settings.keyFile);
        // Disabled controls still hold their text, so Current reads back an unchanged key file for
        // accounts other than SFTP.
        for (const int id : {IDC_LBL_KEY_FILE, IDC_EDT_KEY_FILE, IDC_BTN_KEY_FILE})
            EnableWindow(GetDlgItem(dialog, id), state->sftp);
        ShowTrust(dialog, *state);
        PlaceDialog(dialog, nullptr);
        SetFocus(GetDlgItem(dialog, IDC_EDT_NAME_PATTERN));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_EDT_NAME_PATTERN:
            if (HIWORD(wParam) == EN_CHANGE)
                ShowExample(dialog, *state);
            return TRUE;
        case IDC_BTN_KEY_FILE:
            ChooseKeyFile(dialog);
            return TRUE;
        case IDC_BTN_FORGET:
            state->settings.ForgetTrust();
            ShowTrust(dialog, *state);
            // The focus leaves the button that is now disabled for the next control, not for nowhere.
            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_BTN_OK)), TRUE);
            return TRUE;
        case IDC_BTN_OK: {
            // Refused here, where it can be mended, rather than when the account is written.
            const AdvancedSettings now = Current(dialog, *state);
            const std::string problem = now.PatternProblem();
            if (!problem.empty()) {
                ShowError(dialog, problem);
                // WM_NEXTDLGCTL keeps the default button in step with the focus, which SetFocus
                // alone does not.
                SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_EDT_NAME_PATTERN)),
                             TRUE);
                return TRUE;
            }
            state->settings = now;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDOK:
            return TRUE; // Enter in a field: only a focused button acts on it
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

bool EditAdvancedSettings(HWND owner, AdvancedSettings& settings, bool sftp)
{
    Advanced state{settings, sftp};
    // Cancel and a dialog that could not be created both end here, with the caller's settings
    // untouched.
    if (DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(IDD_ADVANCED), owner, AdvancedProc,
                        reinterpret_cast<LPARAM>(&state)) != IDOK)
        return false;
    settings = state.settings;
    return true;
}

} // namespace velmora::win32

/*
 * Asks whether to trust a server's host key in a modal dialog and returns the answer as a bool.
 * AskHostKey keeps the decision and a TrustLayout together on its stack and passes their address
 * to HostKeyProc, which stores it in the window and lets Fill write the texts. Fill hides the
 * warning and the old fingerprint unless the key has changed, and the layout then closes the gaps.
 * The dialog ends with the id of the button chosen.
 */
#include "app/trust/HostKeyDecision.h"
#include "platform/WideText.h"
#include "win32/dialogs/DialogIds.h"
#include "win32/dialogs/DialogSupport.h"
#include "win32/dialogs/TrustLayout.h"

namespace velmora::win32 {

namespace {

struct HostKeyAsk {
    const HostKeyDecision& decision;
    TrustLayout layout;
};

// The same facts in the same order as the certificate question: whose, where, what, prints.
const TrustRows kRows{
    IDC_LBL_PROBLEM,
    {IDC_LBL_WARNING},
    {{IDC_CAP_ACCOUNT, IDC_VAL_ACCOUNT},
     {IDC_CAP_HOST, IDC_VAL_HOST},
     {IDC_CAP_KEY_TYPE, IDC_VAL_KEY_TYPE},
     {IDC_CAP_OLD_FINGERPRINT, IDC_VAL_OLD_FINGERPRINT},
     {IDC_CAP_FINGERPRINT, IDC_VAL_FINGERPRINT}},
    {IDC_VAL_FINGERPRINT, IDC_VAL_OLD_FINGERPRINT},
    {IDC_LBL_ADVICE},
    {IDC_BTN_TRUST, IDCANCEL},
};

void Show(HWND dialog, int id, bool shown) { ShowWindow(GetDlgItem(dialog, id), shown ? SW_SHOWNA : SW_HIDE); }

// Prepare comes first and Apply last: Apply measures each text in the font its control has by
// then, and skips the controls that Show has hidden.
void Fill(HWND dialog, HostKeyAsk& ask)
{
    const HostKeyDecision& decision = ask.decision;
    const HostKeyQuestion& q = decision.question();
    const bool changed = decision.changed();
    ask.layout.Prepare(dialog, kRows);
    SetWindowTextW(dialog, Utf8ToWide(decision.caption()).c_str());
    SetItemText(dialog, IDC_LBL_PROBLEM, decision.problem());
    SetItemText(dialog, IDC_LBL_WARNING, CrLfLines(decision.warning()));
    Show(dialog, IDC_LBL_WARNING, changed);
    SetItemText(dialog, IDC_VAL_ACCOUNT, q.account);
    SetItemText(dialog, IDC_VAL_HOST, q.host);
    SetItemText(dialog, IDC_VAL_KEY_TYPE, q.presented.type);
    Show(dialog, IDC_CAP_OLD_FINGERPRINT, changed);
    Show(dialog, IDC_VAL_OLD_FINGERPRINT, changed);
    SetItemText(dialog, IDC_VAL_OLD_FINGERPRINT, q.stored);
    SetItemText(dialog, IDC_CAP_FINGERPRINT, changed ? "今回の鍵の指紋:" : "指紋:");
    SetItemText(dialog, IDC_VAL_FINGERPRINT, q.presented.fingerprint);
    SetItemText(dialog, IDC_LBL_ADVICE, CrLfLines(decision.advice()));
    SetItemText(dialog, IDC_BTN_TRUST, decision.trustCaption());
    ask.layout.Apply(dialog, kRows);
}

INT_PTR CALLBACK HostKeyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* ask = reinterpret_cast<HostKeyAsk*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        ask = reinterpret_cast<HostKeyAsk*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        Fill(dialog, *ask);
        // Placed only after Fill, because the layout has just changed the dialog's size.
        PlaceDialog(dialog, nullptr);
        // Cancel is the default and has the focus: Enter never trusts by accident.
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        // FALSE keeps the dialog manager from setting the focus itself, which would undo the
        // SetFocus above.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BTN_TRUST:
            EndDialog(dialog, IDC_BTN_TRUST);
            return TRUE;
        case IDOK: // Enter where no button has the focus: the default, Cancel
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

// Only the trust button's id gives true. Cancel, closing the window and a dialog that could not be
// created (DialogBoxParamW then returns 0 or -1) all count as no.
bool AskHostKey(HWND owner, const HostKeyDecision& decision)
{
    HostKeyAsk ask{decision, {}};
    return DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(IDD_HOST_KEY), owner, HostKeyProc,
                           reinterpret_cast<LPARAM>(&ask)) == IDC_BTN_TRUST;
}

} // namespace velmora::win32

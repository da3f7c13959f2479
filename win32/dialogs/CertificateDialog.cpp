/*
 * Asks whether to accept a certificate that a CertificateError reports, by its fingerprint or by a
 * name. QuestionFor picks the kind of question from the error, and the CertificateAsk on
 * AskCertificate's stack carries it through the dialog. Fill sets the texts and hides the rows
 * that do not apply, between the layout's Prepare and Apply. The trust button records the chosen
 * name and ends the dialog with its own id, and only that result makes AskCertificate write its
 * two output arguments.
 */
#include "platform/WideText.h"
#include "win32/dialogs/DialogIds.h"
#include "win32/dialogs/DialogSupport.h"
#include "win32/dialogs/TrustLayout.h"

namespace velmora::win32 {

namespace {

// AskCertificate initialises this by position, so the member order is part of its call. The
// references are good while that call waits for the dialog.
struct CertificateAsk {
    const std::string& account;
    const std::string& host;
    const CertificateError& error;
    CertificateQuestion question;
    std::string chosenName; // TrustName: the name chosen when the dialog closed
    TrustLayout layout;
};

std::string Joined(const std::vector<std::string>& names)
{
    // Two names a and b become "a, b"; no names give an empty text.
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// 16 pairs a line, in a fixed-width font: two fingerprints compare column by column.
std::string FingerprintText(std::string fingerprint)
{
    // Sixteen pairs with their separators take 16 * 3 - 1 = 47 characters, so index 47 is the
    // separator after the sixteenth pair and becomes the line break. A SHA-256 value of 32 pairs
    // has 95 characters and splits into 47 and 47; an empty text passes unchanged.
    if (fingerprint.size() > 48)
        fingerprint.replace(47, 1, "\r\n");
    return fingerprint;
}

// Short lines, each of which fits the dialog.
std::string Advice(const CertificateAsk& ask)
{
    if (ask.question.answer == CertificateAnswer::TrustName)
        return "証明書は信頼できる発行者のものですが、\r\n"
               "ホスト名「" +
               ask.error.host() +
               "」ではなく上の名前で発行されています。\r\n"
               "レンタルサーバーでは普通のことです。\r\n"
               "この名前で接続すると、このアカウントだけがその名前の証明書を受け入れます。";
    return "SHA-256 がサーバーの証明書のものと同じか確かめてから信頼してください。\r\n"
           "サーバーでは次のコマンドで表示できます:\r\n"
           "  openssl x509 -noout -fingerprint -sha256 -in 証明書ファイル\r\n"
           "このアカウントは今後この証明書だけを受け入れます。";
}

const TrustRows kRows{
    IDC_LBL_PROBLEM,
    {IDC_LBL_WARNING},
    {{IDC_CAP_ACCOUNT, IDC_VAL_ACCOUNT},
     {IDC_CAP_HOST, IDC_VAL_HOST},
     {IDC_CAP_SUBJECT, IDC_VAL_SUBJECT},
     {IDC_CAP_NAMES, IDC_VAL_NAMES},
     {IDC_CAP_ISSUER, IDC_VAL_ISSUER},
     {IDC_CAP_DATES, IDC_VAL_DATES},
     {IDC_CAP_OLD_FINGERPRINT, IDC_VAL_OLD_FINGERPRINT},
     {IDC_CAP_FINGERPRINT, IDC_VAL_FINGERPRINT},
     {IDC_CAP_NAME_CHOICE, IDC_CBO_NAME}},
    {IDC_VAL_FINGERPRINT, IDC_VAL_OLD_FINGERPRINT},
    {IDC_LBL_ADVICE},
    {IDC_BTN_TRUST, IDCANCEL},
};

// SW_SHOWNA shows a control without activating it, so filling the dialog does not disturb the
// focus.
void Show(HWND dialog, int id, bool shown) { ShowWindow(GetDlgItem(dialog, id), shown ? SW_SHOWNA : SW_HIDE); }

void Fill(HWND dialog, CertificateAsk& ask)
{
    const CertificateFacts& facts = ask.error.facts();
    // The two switches are separate: changed brings up the warning and the old fingerprint beside
    // the new one, byName the choice of names.
    const bool changed = ask.question.changed;
    const bool byName = ask.question.answer == CertificateAnswer::TrustName;
    ask.layout.Prepare(dialog, kRows);
    SetItemText(dialog, IDC_LBL_PROBLEM, ask.question.problem);
    Show(dialog, IDC_LBL_WARNING, changed);
    SetItemText(dialog, IDC_VAL_ACCOUNT, ask.account);
    SetItemText(dialog, IDC_VAL_HOST, ask.host);
    SetItemText(dialog, IDC_VAL_SUBJECT, facts.subject);
    SetItemText(dialog, IDC_VAL_NAMES, Joined(facts.names));
    SetItemText(dialog, IDC_VAL_ISSUER, facts.issuer);
    SetItemText(dialog, IDC_VAL_DATES, facts.notBefore + " ～ " + facts.notAfter);
    SetItemText(dialog, IDC_CAP_FINGERPRINT, changed ? "今回の証明書の SHA-256:" : "SHA-256:");
    SetItemText(dialog, IDC_VAL_FINGERPRINT, FingerprintText(facts.sha256));
    Show(dialog, IDC_CAP_OLD_FINGERPRINT, changed);
    Show(dialog, IDC_VAL_OLD_FINGERPRINT, changed);
    SetItemText(dialog, IDC_VAL_OLD_FINGERPRINT, FingerprintText(ask.error.pinned()));
    Show(dialog, IDC_CAP_NAME_CHOICE, byName);
    Show(dialog, IDC_CBO_NAME, byName);
    for (const std::string& name : ask.question.names)
        SendDlgItemMessageW(dialog, IDC_CBO_NAME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(name).c_str()));
    // preselected counts lines in the order of question.names, so the box must not sort them.
    if (byName)
        SendDlgItemMessageW(dialog, IDC_CBO_NAME, CB_SETCURSEL, static_cast<WPARAM>(ask.question.preselected), 0);
    SetItemText(dialog, IDC_LBL_ADVICE, Advice(ask));
    SetItemText(dialog, IDC_BTN_TRUST, ask.question.acceptCaption);
    ask.layout.Apply(dialog, kRows);
}

INT_PTR CALLBACK CertificateProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* ask = reinterpret_cast<CertificateAsk*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        ask = reinterpret_cast<CertificateAsk*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        Fill(dialog, *ask);
        PlaceDialog(dialog, nullptr);
        // Cancel is the default and has the focus: Enter never trusts by accident.
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BTN_TRUST:
            // Read while the controls still exist; once DialogBoxParamW has returned they are
            // gone. Without a name choice the text goes unused.
            ask->chosenName = ItemText(dialog, IDC_CBO_NAME);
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

bool AskCertificate(HWND owner, const std::string& account, const std::string& host, const CertificateError& error,
                    CertificateAnswer& answer, std::string& value)
{
    CertificateAsk ask{account, host, error, QuestionFor(error), {}, {}};
    if (DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(IDD_CERTIFICATE), owner, CertificateProc,
                        reinterpret_cast<LPARAM>(&ask)) != IDC_BTN_TRUST)
        return false;
    answer = ask.question.answer;
    // The fingerprint is that of the certificate offered now, not the one pinned before.
    value = answer == CertificateAnswer::TrustName ? ask.chosenName : error.facts().sha256;
    return true;
}

} // namespace velmora::win32

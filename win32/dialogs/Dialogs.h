#pragma once

#include "app/trust/CertificateDecision.h"

#include <windows.h>

#include <string>

namespace velmora {

class HostKeyDecision;

namespace win32 {

// The door's dialogs, each modal to `owner` (the door, or null before it exists) and placed beside
// it. Texts, keys, defaults and tab order are those of the Linux forms.

// The first run: when the account folder holds no account, says so and leads through adding one
// ("サーバーアカウントの追加"). False when the user gave up: the door is then not shown and
// nothing is written. True at once when an account exists. Throws Error when the folder cannot be
// listed.
bool RunFirstAccount(HWND owner);

// "サーバーリストの編集": add, edit, delete and order the accounts. Returns when it is closed.
void ShowAccountList(HWND owner);

// The about box.
void ShowAbout(HWND owner);

// The error box, captioned "Velmora" as on Linux, one OK button.
void ShowError(HWND owner, const std::string& message);

// "サーバー証明書の確認" for a refused certificate of `account` at `host`. True when the user chose
// to trust it; then `answer` and `value` say what to store (StoreCertificateDecision).
bool AskCertificate(HWND owner, const std::string& account, const std::string& host, const CertificateError& error,
                    CertificateAnswer& answer, std::string& value);

// The question an SFTP server's untrusted host key raises. True when the user chose to trust it.
bool AskHostKey(HWND owner, const HostKeyDecision& decision);

} // namespace win32
} // namespace velmora

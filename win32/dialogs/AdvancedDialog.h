#pragma once

#include "accounts/AdvancedSettings.h"

#include <windows.h>

namespace velmora::win32 {

// "詳細設定" behind the account form's "詳細設定(&V)...": the keys that have no room there. OK
// keeps it open while the name pattern is refused, with the reason in the error box. True when
// closed with OK: `settings` then holds what the controls held; the key file can be changed only
// for an SFTP account.
bool EditAdvancedSettings(HWND owner, AdvancedSettings& settings, bool sftp);

} // namespace velmora::win32

#pragma once

#include <windows.h>

#include <string>

namespace velmora::win32 {

// "確認" with OK (the default) and キャンセル (Escape), centred on the screen. True for OK.
bool AskConfirmation(HWND owner, const std::string& question);

} // namespace velmora::win32

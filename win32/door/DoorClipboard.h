#pragma once

#include <windows.h>

#include <string>

namespace velmora::win32 {

// Puts `text` (UTF-8) on the clipboard as Unicode text, owned by `owner`. Lines end in CR LF, as
// Windows programs expect; a lone LF becomes CR LF. False when the clipboard could not be taken.
bool PutTextOnClipboard(HWND owner, const std::string& text);

} // namespace velmora::win32

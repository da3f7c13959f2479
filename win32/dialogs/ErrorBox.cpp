#include "win32/dialogs/Dialogs.h"

#include "platform/WideText.h"

namespace velmora::win32 {

void ShowError(HWND owner, const std::string& message)
{
    // The standard error box, captioned as on every system the program runs on.
    MessageBoxW(owner, Utf8ToWide(message).c_str(), L"Velmora", MB_OK | MB_ICONERROR);
}

} // namespace velmora::win32

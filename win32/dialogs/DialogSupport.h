#pragma once

#include "win32/dialogs/Dialogs.h"

#include <windows.h>

#include <exception>
#include <string>
#include <utility>

namespace velmora::win32 {

// What every dialog of the door needs: its controls' texts in UTF-8, and its place beside the door.

std::string ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, const std::string& text);

// The text with each line ending in CR LF, as edit controls break lines only there.
std::string CrLfLines(const std::string& text);

// The module holding the dialogs' templates (the program they are linked into).
HINSTANCE DialogModule();

// Moves `dialog`, about to be shown, to `wanted` (screen pixels; centred over its owner, or on the
// screen without one, when null) unless it would then lie under the always-on-top door (the
// window of class "TfrmMain" among its owners) or off the door's screen: then beside the door
// (right of it, else left, below, above).
void PlaceDialog(HWND dialog, const POINT* wanted);

// Runs one event handler; an error it throws goes to the error box over `dialog` and the
// dialog goes on. True when the handler ran to its end.
template <typename Handler> bool Guarded(HWND dialog, Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception& e) {
        ShowError(dialog, e.what());
        return false;
    }
}

} // namespace velmora::win32

#pragma once

#include <Qt>

namespace velmora {

// The frame of a dialog that cannot be resized: caption, system menu and close button, and no
// minimise or maximise button. Without CustomizeWindowHint Qt lets the window manager decide,
// and some (openbox) then draw both.
inline constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace velmora

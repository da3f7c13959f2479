#pragma once

#include <Qt>

namespace velmora {

// The frame of a dialog that cannot be resized: caption, system menu and close button, and no
// minimise or maximise button, asked for explicitly (CustomizeWindowHint) so that no default adds
// one. The dialog must also get a fixed size, or window managers offer to maximise it anyway.
inline constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                                     Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace velmora

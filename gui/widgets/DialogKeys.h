#pragma once

class QDialog;
class QKeyEvent;

namespace velmora {

// Enter in the account dialogs: no button is the default, so Enter in a field does nothing;
// Enter on a focused button presses that button, as on the desktop these dialogs come from.
// Returns true when the key was Enter/Return and has been handled.
bool HandleEnterKey(QDialog& dialog, QKeyEvent& event);

} // namespace velmora

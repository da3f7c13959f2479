#include "app/gui/FirstRun.h"

namespace velmora {

// The account dialogs fill this in; until then the door starts with an empty server menu.
bool RunFirstRun(QWidget*) { return true; }

} // namespace velmora

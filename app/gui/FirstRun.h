#pragma once

class QWidget;

namespace velmora {

// Leads the user through creating the first account when the account folder holds none.
// Returns false when the user gives up: the program then ends before the door is shown.
bool RunFirstRun(QWidget* door);

} // namespace velmora

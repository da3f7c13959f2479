#pragma once

class QApplication;

namespace velmora {

// What the program entry sets on the application before any form exists: the title "Velmora"
// (the error box's caption and the about box's first line), staying alive when a dialog closes
// (only the door's close ends the program), and the Japanese dialog font's stand-in.
void SetUpApplication(QApplication& app);

} // namespace velmora

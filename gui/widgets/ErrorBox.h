#pragma once

class QString;
class QWidget;

namespace velmora {

// The standard error box: caption "Velmora", error icon, one OK button; modal until answered.
void ShowErrorBox(QWidget* parent, const QString& message);

} // namespace velmora

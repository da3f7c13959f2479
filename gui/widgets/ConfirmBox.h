#pragma once

class QString;
class QWidget;

namespace velmora {

// The confirmation box: title "確認", question icon, "OK" (the default) and "キャンセル" (Esc),
// centred on the screen. True when the answer is OK.
bool AskConfirmation(QWidget* parent, const QString& question);

} // namespace velmora

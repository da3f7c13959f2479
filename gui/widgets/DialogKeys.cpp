/*
 * Makes Enter click the focused push button; without a usable one the key is still consumed, so a
 * caller that stops on true triggers no default button.
 */
#include "gui/widgets/DialogKeys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace velmora {

bool HandleEnterKey(QDialog& dialog, QKeyEvent& event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    // Enter on the numeric pad carries KeypadModifier and must still count as plain.
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    if (auto* button = qobject_cast<QPushButton*>(dialog.focusWidget());
        button && button->isVisible() && button->isEnabled())
        button->click();
    event.accept();
    return true;
}

} // namespace velmora

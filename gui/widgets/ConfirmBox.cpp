/*
 * Builds the question box, places it and blocks in exec() until it is answered; closing it in a
 * way other than OK counts as a no.
 */
#include "gui/widgets/ConfirmBox.h"

#include "gui/widgets/DialogFrame.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace velmora {

bool AskConfirmation(QWidget* parent, const QString& question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("確認"), question, QMessageBox::NoButton, parent,
                    kFixedDialogFlags);
    box.setObjectName(QStringLiteral("velmoraConfirmBox"));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    // Centred on the screen rather than over the parent; a moved box keeps its place.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // The box has no final size before it is laid out, so this must precede the centring: 300
        // x 120 on a 1920 x 1080 screen at the origin lands at (810, 480).
        box.adjustSize();
        QRect frame = box.rect();
        frame.moveCenter(screen->geometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
    return box.clickedButton() == ok;
}

} // namespace velmora

/*
 * Shows an error message with a single OK button, which both Enter and Escape press, and returns
 * once the user has answered it.
 */
#include "gui/widgets/ErrorBox.h"

#include "gui/widgets/DialogFrame.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmora {

void ShowErrorBox(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), message, QMessageBox::NoButton, parent,
                    kFixedDialogFlags);
    box.setObjectName(QStringLiteral("velmoraErrorBox"));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace velmora

#include "BoxCatcher.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace velmora::test {

BoxCatcher::BoxCatcher()
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &BoxCatcher::Tick);
    m_timer.start();
}

void BoxCatcher::clear()
{
    m_texts.clear();
    m_captions.clear();
}

void BoxCatcher::Tick()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    m_captions << modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        m_texts << box->text();
        box->done(QMessageBox::Ok);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        // Not a box the door should open: noted, and sent away so the test goes on.
        m_texts << QStringLiteral("unexpected dialog: ") + dialog->windowTitle();
        dialog->reject();
    }
}

} // namespace velmora::test

/*
 * Looks every 20 ms for a visible modal message box, records its caption and text, and closes it
 * with OK, so that code waiting on the box goes on by itself.
 */
#include "BoxCatcher.h"

#include <QApplication>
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
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    m_captions << box->windowTitle();
    m_texts << box->text();
    box->done(QMessageBox::Ok);
}

} // namespace velmora::test

#include "gui/door/ShowAfterKeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include <utility>

namespace velmora {

namespace {

// Keys whose release leaves a tooltip alone (Qt hides one only for the others).
bool IsModifier(int key) { return key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock; }

} // namespace

ShowAfterKeys::ShowAfterKeys(std::function<void()> show, QObject* parent) : QObject(parent), m_show(std::move(show)) {}

void ShowAfterKeys::Arm()
{
    if (!m_armed)
        QCoreApplication::instance()->installEventFilter(this);
    m_armed = true;
}

bool ShowAfterKeys::eventFilter(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    if (key && static_cast<QKeyEvent*>(event)->isAutoRepeat())
        return false;
    const bool released = type == QEvent::KeyRelease && !IsModifier(static_cast<QKeyEvent*>(event)->key());
    if (!released && type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonDblClick)
        return false;
    QCoreApplication::instance()->removeEventFilter(this);
    m_armed = false;
    if (released) // after the release has reached the tooltip, which hides itself on it
        QMetaObject::invokeMethod(
            this, [this] { m_show(); }, Qt::QueuedConnection);
    return false;
}

} // namespace velmora

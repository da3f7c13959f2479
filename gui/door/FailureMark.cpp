#include "gui/door/FailureMark.h"

#include <QPainter>
#include <QPen>

namespace velmora {

FailureMark::FailureMark(int showMs, QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(showMs);
    connect(&m_timer, &QTimer::timeout, this, &FailureMark::Clear);
}

void FailureMark::Show()
{
    m_timer.start(); // a later failure shows it for the whole time again
    if (m_shown)
        return;
    m_shown = true;
    emit changed();
}

void FailureMark::Clear()
{
    m_timer.stop();
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}

void FailureMark::Paint(QPainter& painter, const QRect& door) const
{
    if (!m_shown)
        return;
    // A red disc with a white cross in the lower right quarter, large enough to be seen on any
    // picture, small enough to leave the door recognisable.
    const int size = door.width() / 2;
    const QRect disc(door.right() - size + 1, door.bottom() - size + 1, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(220, 0, 0));
    painter.drawEllipse(disc.adjusted(0, 0, -1, -1));
    const int inset = size / 4 + 1;
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    const QRect cross = disc.adjusted(inset, inset, -inset, -inset);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    painter.restore();
}

} // namespace velmora

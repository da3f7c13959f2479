#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>

class QPainter;

namespace velmora {

// The sign of a failed drop on the door: a red mark over its picture, from the failure until the
// next drop starts or the mark's time has passed. Success leaves the door as it was, and no box
// or sound interrupts the user.
class FailureMark : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 30000;

    explicit FailureMark(int showMs = kDefaultMs, QObject* parent = nullptr);

    void Show();
    void Clear();
    bool shown() const { return m_shown; }

    // Draws the mark into `door` (the door's whole area) when it is shown.
    void Paint(QPainter& painter, const QRect& door) const;

signals:
    // The mark appeared or went: the door must be drawn again.
    void changed();

private:
    QTimer m_timer;
    bool m_shown = false;
};

} // namespace velmora

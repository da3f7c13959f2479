#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace velmora::test {

// Answers every message box that opens while it lives (and sends away any other modal dialog),
// keeping their captions and texts, so a test sees which boxes appeared and never hangs on one.
class BoxCatcher : public QObject {
public:
    BoxCatcher();

    QStringList texts() const { return m_texts; }
    QStringList captions() const { return m_captions; }
    void clear();

private:
    void Tick();

    QTimer m_timer;
    QStringList m_texts;
    QStringList m_captions;
};

} // namespace velmora::test

#pragma once

#include <QObject>

class QSocketNotifier;

namespace velmora {

class TfrmMain;

// Ends the door as its menu's exit does when the session ends instead: a signal to end (SIGTERM,
// SIGHUP), the session manager saving the session or the application quitting. The settings are
// written and the uploads stopped cleanly, so the door comes back where it was left.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(TfrmMain& door, QObject* parent = nullptr);

private:
    TfrmMain& m_door;
    QSocketNotifier* m_signals = nullptr;
};

} // namespace velmora

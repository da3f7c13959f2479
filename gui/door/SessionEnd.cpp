#include "gui/door/SessionEnd.h"

#include "gui/door/TfrmMain.h"
#include "platform/QuitSignals.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

namespace velmora {

SessionEnd::SessionEnd(TfrmMain& door, QObject* parent) : QObject(parent), m_door(door)
{
    const int fd = CatchQuitSignals();
    if (fd >= 0) {
        m_signals = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_signals, &QSocketNotifier::activated, this, [this, fd] {
            DrainQuitSignals(fd);
            m_door.EndSession();
        });
    }
    // The session manager may still cancel the logout: save now, end only when told to quit.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { m_door.SaveSettingsQuietly(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_door.EndSession(); });
}

} // namespace velmora

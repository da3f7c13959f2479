#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace velmora {

// Tells the door when its account files or settings file changed on disk. One write (a temporary
// file renamed into place, several events) gives one signal. Files replaced by rename are watched
// again, and new account files are taken in, after each change.
class ConfigWatch : public QObject {
    Q_OBJECT
public:
    explicit ConfigWatch(QObject* parent = nullptr);

signals:
    void changed();

private:
    void Rewatch();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};

} // namespace velmora

#include "gui/door/ConfigWatch.h"

#include "app/upload/ConfigFiles.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

namespace velmora {

namespace {

constexpr int kSettleMs = 150; // the events of one replacement arrive together

} // namespace

ConfigWatch::ConfigWatch(QObject* parent) : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_settle, &QTimer::timeout, this, [this] {
        Rewatch();
        emit changed();
    });
    Rewatch();
}

void ConfigWatch::Rewatch()
{
    // A file replaced by rename is a new file: the watch on the old one ended with it, so every
    // path is taken afresh, which also brings in new account files and forgets removed ones.
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    QStringList paths;
    for (const std::string& path : ConfigFilesToWatch())
        paths << QFile::decodeName(QByteArray::fromStdString(path)); // bytes: names need not be UTF-8
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}

} // namespace velmora

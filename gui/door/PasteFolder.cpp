/*
 * Stores pasted bytes as files under one temporary folder, created by the first Write. Each file
 * gets a numbered sub-folder, and m_files maps its encoded path to that sub-folder. Release looks
 * paths up in this map, deletes the matching sub-folders and drops the temporary folder once the
 * map is empty; a later Write then creates a new one.
 */
#include "gui/door/PasteFolder.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <utility>

namespace velmora {

namespace {

constexpr QFile::Permissions kOwnerOnlyFolder =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

QString DefaultBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    return QDir::tempPath();
}

std::string Encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

PasteFolder::PasteFolder(QString base) : m_base(std::move(base)) {}

PasteFolder::~PasteFolder() = default; // QTemporaryDir removes the folder and all it holds

QString PasteFolder::Write(const QString& name, const QByteArray& bytes)
{
    if (!m_dir) {
        const QString base = m_base.isEmpty() ? DefaultBase() : m_base;
        auto dir = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("velmora-paste-XXXXXX")));
        // mkdtemp makes it owner-only; said again, so no other rule can widen it.
        if (!dir->isValid() || !QFile::setPermissions(dir->path(), kOwnerOnlyFolder))
            throw Error(QDir(base).filePath(QStringLiteral("velmora-paste-")).toStdString() +
                        " を作れません: " + dir->errorString().toStdString());
        // Kept only after both checks pass, so a failed attempt leaves m_dir null and the next
        // Write tries again.
        m_dir = std::move(dir);
    }
    // The counter rises even when a write fails and is not reset with the folder: the first file
    // goes into "1", the next into "2".
    const QString folder = m_dir->filePath(QString::number(++m_next));
    if (!QDir().mkdir(folder, kOwnerOnlyFolder))
        throw Error(folder.toStdString() + " を作れません");
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // NewOnly refuses an existing file, and a short write counts as failure. The partial file and
    // its sub-folder are then removed before the throw, so m_files lists only complete files.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile) &&
                         file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(path);
        QDir().rmdir(folder);
        throw Error(path.toStdString() + " に書き込めません");
    }
    m_files.emplace(Encoded(path), folder);
    return path;
}

void PasteFolder::Release(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // Paths not written here, or already released, are not in the map and are skipped, so a
        // user's own files are never deleted.
        const auto found = m_files.find(path);
        if (found == m_files.end())
            continue;
        QDir(found->second).removeRecursively();
        m_files.erase(found);
    }
    // The last file gone, the folder goes too: nothing of a paste stays behind.
    if (m_files.empty())
        m_dir.reset();
}

void PasteFolder::Release(const QStringList& paths)
{
    std::vector<std::string> encoded;
    for (const QString& path : paths)
        encoded.push_back(Encoded(path));
    Release(encoded);
}

QString PasteFolder::path() const { return m_dir ? m_dir->path() : QString(); }

} // namespace velmora

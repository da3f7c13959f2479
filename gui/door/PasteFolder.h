#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// The files made from the clipboard's image or text, each under its own name in a folder only the
// user can enter. A file is removed once the drop that took it has ended; the folder goes with
// the last file, and everything left goes when this object does (the door closing first).
class PasteFolder {
public:
    // The folder is made inside `base` when the first file is written; empty: the session's
    // runtime folder ($XDG_RUNTIME_DIR), else the temporary folder.
    explicit PasteFolder(QString base = {});
    ~PasteFolder();

    PasteFolder(const PasteFolder&) = delete;
    PasteFolder& operator=(const PasteFolder&) = delete;

    // Writes `bytes` as a new file called `name` and gives its full path. Two files of the same
    // name never meet: each lies in a sub-folder of its own. Throws Error naming what failed.
    QString Write(const QString& name, const QByteArray& bytes);

    // A drop has ended: the files written here among `paths` (local file-system names) are
    // removed. Any other path is left alone.
    void Release(const std::vector<std::string>& paths);
    void Release(const QStringList& paths);

    // The folder holding the files; empty while none is held.
    QString path() const;

private:
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::map<std::string, QString> m_files; // file (encoded) -> its own sub-folder
    unsigned m_next = 0;
};

} // namespace velmora

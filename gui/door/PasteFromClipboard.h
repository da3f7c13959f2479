#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class QMimeData;

namespace velmora {

class PasteFolder;

// What a paste sends: the files to upload as one drop, or, when there are none, why.
struct PastedFiles {
    QStringList names; // full local paths, in order
    QString message;   // set when `names` is empty: nothing is to be sent
};

// Turns the clipboard's content into a drop: the listed files as they are, a pasted image or
// text as a new file in `folder`. Throws Error when that file cannot be written.
PastedFiles PasteFromClipboard(const QMimeData* mime, PasteFolder& folder,
                               const QDateTime& now = QDateTime::currentDateTime());

} // namespace velmora

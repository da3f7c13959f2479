#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QMimeData;

namespace velmora {

// What the clipboard offers to publish, decided in this order: a list of local files, else an
// image (as PNG), else text (as UTF-8).
struct ClipboardContent {
    enum class Kind { Nothing, Files, Image, Text, Refused };

    Kind kind = Kind::Nothing;
    QStringList files; // Files: the local paths, in the order given
    QByteArray bytes;  // Image: the PNG file; Text: the UTF-8 file
    QString fileName;  // Image, Text: the name the file is published under
    QString message;   // Nothing, Refused: what to tell the user
};

// The name of a pasted image or text: "clip-YYYYMMDD-HHMMSS" and `suffix`, in `now`'s time.
QString ClipFileName(const QDateTime& now, const QString& suffix);

// Reads `mime` (may be null). A file list holding anything but local files is refused as a whole,
// naming the first such entry. An image offered as PNG keeps the offered bytes when they decode;
// any other image is encoded as PNG.
ClipboardContent ReadClipboardContent(const QMimeData* mime, const QDateTime& now);

} // namespace velmora

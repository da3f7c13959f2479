/*
 * Turns clipboard content into names to upload or a message saying why there are none. Only images
 * and text are written to the paste folder; listed files keep their own paths, so
 * PasteFolder::Release later leaves them alone.
 */
#include "gui/door/PasteFromClipboard.h"

#include "gui/door/ClipboardContent.h"
#include "gui/door/PasteFolder.h"

namespace velmora {

PastedFiles PasteFromClipboard(const QMimeData* mime, PasteFolder& folder, const QDateTime& now)
{
    const ClipboardContent content = ReadClipboardContent(mime, now);
    PastedFiles pasted;
    switch (content.kind) {
    case ClipboardContent::Kind::Files:
        pasted.names = content.files;
        break;
    case ClipboardContent::Kind::Image:
    case ClipboardContent::Kind::Text:
        pasted.names << folder.Write(content.fileName, content.bytes);
        break;
    case ClipboardContent::Kind::Nothing:
    case ClipboardContent::Kind::Refused:
        pasted.message = content.message;
        break;
    }
    return pasted;
}

} // namespace velmora

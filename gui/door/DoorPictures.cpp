#include "gui/door/DoorPictures.h"

#include "platform/Error.h"

#include <QFileInfo>
#include <QImageReader>

namespace velmora {

QString DoorPictureFileName(DoorPicture which)
{
    return which == kDoorOpen ? QStringLiteral("open.bmp") : QStringLiteral("normal.bmp");
}

QPixmap LoadDoorPicture(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString shown = info.absoluteFilePath();
    if (!info.isFile())
        throw Error(QStringLiteral("%1 が見つかりません").arg(shown).toStdString());
    // Only bitmaps count, whatever else Qt could read under that name.
    QImageReader reader(fileName, "bmp");
    reader.setDecideFormatFromContent(false);
    // Qt's own bitmap reader, without loading and asking every image plugin first.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        throw Error(QStringLiteral("%1 はビットマップ画像として読み込めません（%2）")
                        .arg(shown, reader.errorString())
                        .toStdString());
    return QPixmap::fromImage(image);
}

QPixmap BuiltInDoorPicture(DoorPicture which)
{
    return QPixmap(QStringLiteral(":/velmora/") + DoorPictureFileName(which), "BMP");
}

QPixmap AboutPicture() { return QPixmap(QStringLiteral(":/velmora/door48.bmp"), "BMP"); }

} // namespace velmora

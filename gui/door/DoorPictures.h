#pragma once

#include <QPixmap>
#include <QString>

namespace velmora {

// The door's two pictures: 0 closed (not connected), 1 open (connected).
enum DoorPicture { kDoorClosed = 0, kDoorOpen = 1 };

// "normal.bmp" or "open.bmp".
QString DoorPictureFileName(DoorPicture which);

// Reads a Windows bitmap (a path found by FindDoorPicture). Throws Error naming the file when it
// is missing or is not a bitmap.
QPixmap LoadDoorPicture(const QString& fileName);

// The copies built into the program, used when there is no file or it cannot be read.
QPixmap BuiltInDoorPicture(DoorPicture which);

// The about box's 48 x 48 door.
QPixmap AboutPicture();

} // namespace velmora

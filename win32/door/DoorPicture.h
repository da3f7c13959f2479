#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

namespace velmora::win32 {

// The door's two pictures: 0 closed (not connected), 1 open (connected).
enum DoorPicture { kDoorClosed = 0, kDoorOpen = 1 };

constexpr int kDoorSize = 40;

// The pictures found for the door (a user's own bitmaps first, as FindDoorPicture orders them),
// each replaced by the built-in copy when no file is found or it cannot be read. Throws nothing:
// an unreadable file is reported through `problem` (its message, naming the file) for the caller
// to show, and the built-in picture is used.
class DoorPictures {
public:
    DoorPictures();
    ~DoorPictures();
    DoorPictures(const DoorPictures&) = delete;
    DoorPictures& operator=(const DoorPictures&) = delete;

    // Loads both; returns the messages of the files that could not be read (empty: none).
    std::array<std::string, 2> Load();
    HBITMAP picture(DoorPicture which) const { return m_bitmaps[which]; }

private:
    std::array<HBITMAP, 2> m_bitmaps{};
};

// What the door shows at one moment.
struct DoorView {
    DoorPicture picture = kDoorClosed;
    bool uploading = false;
    std::uint64_t sent = 0;
    std::uint64_t total = 0;
    bool failed = false; // the red mark of a failed drop
};

// Draws the whole door into `dc` (kDoorSize square): the picture, the progress strip along its
// lower edge while an upload runs, and the failure mark in its lower right quarter.
void PaintDoor(HDC dc, const DoorPictures& pictures, const DoorView& view);

} // namespace velmora::win32

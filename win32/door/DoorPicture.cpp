/*
 * Loads the door's closed and open bitmaps and paints the whole door from a DoorView. Load fills
 * one slot per picture, falling back to the program's own resources, and the slots own their
 * bitmaps until the next Load or the destructor. PaintDoor only reads them and draws in layers:
 * background, picture, progress strip, failure mark. A later layer covers an earlier one, so the
 * order matters. While a slot is null, just the background shows in the picture's place.
 */
#include "win32/door/DoorPicture.h"

#include "platform/ConfigDir.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/WideText.h"
#include "win32/door/DoorResources.h"

#include <string>

namespace velmora::win32 {

namespace {

constexpr int kProgressHeight = 3;
constexpr BYTE kTrackAlpha = 90;

const char* FileName(DoorPicture which) { return which == kDoorOpen ? "open.bmp" : "normal.bmp"; }

// A user's bitmap; throws Error naming the file when it is not one.
HBITMAP LoadPictureFile(const std::string& path)
{
    // Checked first so that a missing file gets its own message instead of a bitmap error.
    if (!IsPlainFile(path))
        throw Error(path + " が見つかりません");
    HANDLE image =
        ::LoadImageW(nullptr, Utf8ToWide(path).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!image) {
        // Read before the message is built, since later calls may overwrite the thread's last
        // error; a code of 0 gets a fixed text instead.
        const DWORD code = ::GetLastError();
        throw Error(path + " はビットマップ画像として読み込めません（" +
                    (code ? SystemErrorText(code) : std::string("Unsupported image format")) + "）");
    }
    return static_cast<HBITMAP>(image);
}

// Loads without LR_SHARED, so the caller owns the bitmap and must delete it. Null when the
// resource cannot be loaded.
HBITMAP BuiltIn(DoorPicture which)
{
    return static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr),
                                             MAKEINTRESOURCEW(which == kDoorOpen ? IDB_DOOR_OPEN : IDB_DOOR_CLOSED),
                                             IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// A rectangle of `color` laid over what is drawn, `alpha` of 255 opaque.
void Shade(HDC dc, const RECT& area, COLORREF color, BYTE alpha)
{
    // AlphaBlend stretches a single pixel of the colour over the area. The blend's format field is
    // 0, so only the constant alpha counts: 90 of 255 lets about 65% of the picture through.
    HDC source = ::CreateCompatibleDC(dc);
    HBITMAP pixel = ::CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ old = ::SelectObject(source, pixel);
    ::SetPixel(source, 0, 0, color);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
    ::AlphaBlend(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source, 0, 0, 1, 1, blend);
    ::SelectObject(source, old);
    ::DeleteObject(pixel);
    ::DeleteDC(source);
}

void PaintFailureMark(HDC dc)
{
    // A red disc with a white cross in the lower right quarter, large enough to be seen on any
    // picture, small enough to leave the door recognisable.
    const int size = kDoorSize / 2;
    const RECT disc{kDoorSize - size, kDoorSize - size, kDoorSize, kDoorSize};
    HPEN outline = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HBRUSH red = ::CreateSolidBrush(RGB(220, 0, 0));
    // The old pen and brush go back before the new ones are deleted, because GDI objects must not
    // be deleted while selected into a DC.
    HGDIOBJ oldPen = ::SelectObject(dc, outline);
    HGDIOBJ oldBrush = ::SelectObject(dc, red);
    ::Ellipse(dc, disc.left, disc.top, disc.right, disc.bottom);
    // The disc spans 20 to 40 on both axes; with an inset of 20 / 4 + 1 = 6 the cross runs from 26
    // to 34, clear of the rim.
    const int inset = size / 4 + 1;
    LOGBRUSH white{BS_SOLID, RGB(255, 255, 255), 0};
    HPEN cross = ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, 2, &white, 0, nullptr);
    ::SelectObject(dc, cross);
    ::MoveToEx(dc, disc.left + inset, disc.top + inset, nullptr);
    ::LineTo(dc, disc.right - inset, disc.bottom - inset);
    ::MoveToEx(dc, disc.right - inset, disc.top + inset, nullptr);
    ::LineTo(dc, disc.left + inset, disc.bottom - inset);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(cross);
    ::DeleteObject(outline);
    ::DeleteObject(red);
}

} // namespace

DoorPictures::DoorPictures() = default;

DoorPictures::~DoorPictures()
{
    for (HBITMAP bitmap : m_bitmaps)
        if (bitmap)
            ::DeleteObject(bitmap);
}

std::array<std::string, 2> DoorPictures::Load()
{
    // No file anywhere is no fault: the built-in picture is used silently. A file that is there
    // but cannot be read is one, and its message goes to the caller.
    std::array<std::string, 2> problems;
    for (const DoorPicture which : {kDoorClosed, kDoorOpen}) {
        HBITMAP bitmap = nullptr;
        const std::string found = FindDoorPicture(FileName(which));
        if (!found.empty()) {
            try {
                bitmap = LoadPictureFile(found);
            } catch (const std::exception& e) {
                problems[which] = e.what();
            }
        }
        if (!bitmap)
            bitmap = BuiltIn(which);
        if (m_bitmaps[which])
            ::DeleteObject(m_bitmaps[which]);
        m_bitmaps[which] = bitmap;
    }
    return problems;
}

void PaintDoor(HDC dc, const DoorPictures& pictures, const DoorView& view)
{
    const RECT area{0, 0, kDoorSize, kDoorSize};
    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    if (HBITMAP bitmap = pictures.picture(view.picture)) {
        BITMAP info{};
        ::GetObjectW(bitmap, sizeof info, &info);
        HDC source = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(source, bitmap);
        ::SetStretchBltMode(dc, HALFTONE);
        ::StretchBlt(dc, 0, 0, kDoorSize, kDoorSize, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
    }
    if (view.uploading && view.total > 0) {
        // Multiplied before dividing, as sent / total alone would be 0 until the end: 512 of 2048
        // bytes gives 512 * 40 / 2048 = 10 pixels. The test of total above keeps the division
        // valid.
        const int width = static_cast<int>(view.sent * kDoorSize / view.total);
        const RECT track{0, kDoorSize - kProgressHeight, kDoorSize, kDoorSize};
        Shade(dc, track, RGB(0, 0, 0), kTrackAlpha);
        const RECT done{0, track.top, width, kDoorSize};
        ::FillRect(dc, &done, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    if (view.failed)
        PaintFailureMark(dc);
}

} // namespace velmora::win32

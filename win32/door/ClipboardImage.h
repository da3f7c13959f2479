#pragma once

#include <string>

namespace velmora::win32 {

// Pictures from the clipboard, through the Windows Imaging Component.

// The PNG file of a packed bitmap as CF_DIB and CF_DIBV5 hold it (header, colours, pixels);
// empty when the bytes are no picture.
std::string PngFromDib(const std::string& dib);

// True when bytes are a PNG file that decodes.
bool IsWholePng(const std::string& bytes);

} // namespace velmora::win32

#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace velmora {
class PrivateFolder;
}

namespace velmora::win32 {

struct PasteResult {
    bool ok = false;                // false: nothing was made; `message` says why (tooltip text)
    std::vector<std::string> paths; // the files to drop, in order (UTF-8 paths)
    std::string message;
};

// Paste to publish: what the clipboard holds becomes a drop. In this order: a file list (the files
// as they are; a list holding anything but file-system paths is refused as a whole, naming the
// entry), else an image (offered PNG bytes as they are when they decode, else the bitmap encoded
// as PNG), else text (as UTF-8). An image or text is written as "clip-YYYYMMDD-HHMMSS.png/.txt"
// in a sub-folder of its own of an owner-only folder under the temporary folder.
class ClipboardPaste {
public:
    ClipboardPaste();
    ~ClipboardPaste(); // removes what is left
    ClipboardPaste(const ClipboardPaste&) = delete;
    ClipboardPaste& operator=(const ClipboardPaste&) = delete;

    // Reads the clipboard now.
    PasteResult Take(HWND owner);

    // A drop ended: the files made here among `paths` go; any other path is left alone.
    void Release(const std::vector<std::string>& paths);

private:
    // Writes bytes as a new file called name in a sub-folder of its own; throws Error.
    std::string Write(const std::string& name, const std::string& bytes);

    std::unique_ptr<PrivateFolder> m_folder;     // made with the first file
    std::map<std::string, std::wstring> m_files; // a file made here -> its sub-folder
    unsigned m_next = 0;
};

} // namespace velmora::win32

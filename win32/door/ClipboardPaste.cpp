/*
 * Turns the clipboard's content into a list of file paths that can be dropped. Take opens the
 * clipboard, lets ReadOffered copy what is there, and closes it before the slower work of
 * checking, encoding and writing. Copied files are passed on by their own paths, while an image or
 * text goes through Write, which makes a new file and records it in m_files. Release later deletes
 * only files found in that record, so the user's own files are left alone.
 */
#include "win32/door/ClipboardPaste.h"

#include "platform/Error.h"
#include "platform/PrivateFolder.h"
#include "platform/WideText.h"
#include "win32/door/ClipboardImage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace velmora::win32 {
namespace {

// Another program may hold the clipboard for a moment (a clipboard viewer, a copy in progress).
constexpr int kOpenTries = 20;
// Twenty tries with this pause hold up the calling thread for about half a second at most.
constexpr DWORD kOpenPauseMs = 25;

const char kNothing[] = "クリップボードに公開できるもの（ファイル、画像、テキスト）がありません";

// What was read while the clipboard was open; it is closed before anything is encoded or written.
struct Offered {
    // True only for a list with at least one entry; the image and text fields then stay empty.
    bool hasFiles = false;
    std::vector<std::string> files;
    std::string png;
    std::string dib;
    std::wstring text;
};

// The bytes of a clipboard format; empty when it is not there.
std::string Bytes(UINT format)
{
    // The handle stays the clipboard's property: it is not freed here, and its bytes are copied
    // because it may be gone once the clipboard is closed.
    HANDLE data = ::GetClipboardData(format);
    if (data == nullptr)
        return {};
    const void* bytes = ::GlobalLock(data);
    if (bytes == nullptr)
        return {};
    std::string copy(static_cast<const char*>(bytes), ::GlobalSize(data));
    ::GlobalUnlock(data);
    return copy;
}

// Needs the clipboard open. It takes the image and the text together, so that Take can fall back
// on the text after the clipboard is closed.
Offered ReadOffered()
{
    Offered offered;
    if (::IsClipboardFormatAvailable(CF_HDROP)) {
        if (HANDLE data = ::GetClipboardData(CF_HDROP)) {
            auto drop = static_cast<HDROP>(data);
            const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                // The first call returns the length without the terminating null, hence the + 1;
                // the second returns the number of characters copied, again without it. A path of
                // 10 characters gets room for 11 and is cut back to 10.
                std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
                offered.files.push_back(WideToUtf8(path));
            }
            offered.hasFiles = count > 0;
        }
    }
    if (offered.hasFiles)
        return offered;
    // Registering a name that is already known returns the same id, so this finds the format other
    // programs registered as "PNG".
    const UINT png = ::RegisterClipboardFormatW(L"PNG");
    if (png != 0 && ::IsClipboardFormatAvailable(png))
        offered.png = Bytes(png);
    if (::IsClipboardFormatAvailable(CF_DIBV5))
        offered.dib = Bytes(CF_DIBV5);
    if (offered.dib.empty() && ::IsClipboardFormatAvailable(CF_DIB))
        offered.dib = Bytes(CF_DIB);
    if (::IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        const std::string bytes = Bytes(CF_UNICODETEXT);
        // A trailing odd byte is dropped by the division. Where there is no null, find returns
        // npos and min keeps the whole text.
        std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        // The text ends at its terminating null; the block may be larger.
        text.resize(std::min(text.size(), text.find(L'\0')));
        offered.text = text;
    }
    return offered;
}

// A file-system path: "X:\…" or "\\server\share\…" (also "\\?\…").
bool IsFileSystemPath(const std::string& path)
{
    // "C:\a" passes; "C:" and "C:a" do not, as they depend on a current folder. The cast is needed
    // because isalpha is undefined for negative values, which UTF-8 bytes can be where char is
    // signed.
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       (path[2] == '\\' || path[2] == '/');
    const bool unc = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
    return drive || unc;
}

// "clip-YYYYMMDD-HHMMSS" and suffix, in local time.
std::string ClipFileName(const char* suffix)
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char name[64];
    // Names repeat within one second; Write's numbered sub-folders keep such files apart.
    std::snprintf(name, sizeof name, "clip-%04u%02u%02u-%02u%02u%02u%s", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, suffix);
    return name;
}

PasteResult Refused(std::string message)
{
    PasteResult result;
    result.message = std::move(message);
    return result;
}

} // namespace

ClipboardPaste::ClipboardPaste() = default;

// Defined here, where PrivateFolder is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
ClipboardPaste::~ClipboardPaste() = default;

PasteResult ClipboardPaste::Take(HWND owner)
{
    bool open = false;
    for (int attempt = 0; attempt < kOpenTries && !open; ++attempt) {
        open = ::OpenClipboard(owner) != 0;
        if (!open)
            ::Sleep(kOpenPauseMs);
    }
    if (!open)
        return Refused("クリップボードを開けません: " + SystemErrorText(::GetLastError()));
    const Offered offered = ReadOffered();
    ::CloseClipboard();

    if (offered.hasFiles) {
        for (const std::string& file : offered.files) {
            if (!IsFileSystemPath(file))
                return Refused("クリップボードのファイル一覧にローカルのファイルでないものがあります: " + file);
        }
        PasteResult result;
        result.ok = true;
        result.paths = offered.files;
        return result;
    }
    std::string bytes;
    std::string name;
    // PNG bytes that do not decode are passed over for the bitmap. If that gives nothing either,
    // `bytes` stays empty and the text gets its turn.
    if (!offered.png.empty() && IsWholePng(offered.png)) {
        bytes = offered.png;
    } else if (!offered.dib.empty()) {
        bytes = PngFromDib(offered.dib);
    }
    if (!bytes.empty()) {
        name = ClipFileName(".png");
    } else if (!offered.text.empty()) {
        bytes = WideToUtf8(offered.text);
        name = ClipFileName(".txt");
    } else {
        return Refused(kNothing);
    }
    try {
        PasteResult result;
        result.paths.push_back(Write(name, bytes));
        result.ok = true;
        return result;
    } catch (const Error& e) {
        return Refused(e.what());
    }
}

std::string ClipboardPaste::Write(const std::string& name, const std::string& bytes)
{
    if (!m_folder)
        m_folder = std::make_unique<PrivateFolder>();
    // The number goes up before anything is created and is not taken back on failure, so a later
    // file does not reuse a folder that could not be removed.
    std::string folder = m_folder->path() + std::to_string(++m_next);
    // The path returned and the key in m_files both have backslashes. Release looks for the exact
    // string, so callers must hand paths back unchanged.
    std::replace(folder.begin(), folder.end(), '/', '\\');
    const std::wstring wideFolder = Utf8ToWide(folder);
    // Inside the owner-only folder, whose rights it inherits.
    if (!::CreateDirectoryW(wideFolder.c_str(), nullptr))
        throw Error("フォルダー " + folder + " を作れません: " + SystemErrorText(::GetLastError()));
    const std::string path = folder + "\\" + name;
    HANDLE file =
        ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved first, because the clean-up call may replace the thread's last error.
        const DWORD error = ::GetLastError();
        ::RemoveDirectoryW(wideFolder.c_str());
        throw Error(path + " を作れません: " + SystemErrorText(error));
    }
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    // Taken before CloseHandle for the same reason. The file must be closed before it is deleted,
    // since it was opened without sharing.
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (!ok) {
        ::DeleteFileW(Utf8ToWide(path).c_str());
        ::RemoveDirectoryW(wideFolder.c_str());
        throw Error(path + " に書けません: " + SystemErrorText(error));
    }
    // Recorded only once the file is completely written; the failures above clean up after
    // themselves.
    m_files[path] = wideFolder;
    return path;
}

void ClipboardPaste::Release(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // A path listed twice is found only the first time, as its entry is then erased. The file
        // goes before its folder because RemoveDirectoryW removes only empty folders.
        const auto made = m_files.find(path);
        if (made == m_files.end())
            continue;
        ::DeleteFileW(Utf8ToWide(path).c_str());
        ::RemoveDirectoryW(made->second.c_str());
        m_files.erase(made);
    }
}

} // namespace velmora::win32

/*
 * Holds a Win32 disk file handle as an integer, opened with full sharing, and reads from it at
 * explicit offsets; the size is taken once at opening and asked afresh by CurrentSize.
 */
#include "platform/ReadOnlyFile.h"

#include "platform/Error.h"
#include "platform/WideText.h"

#include <algorithm>
#include <windows.h>

namespace velmora {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

} // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path)
{
    HANDLE file =
        ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved first, since GetFileAttributesW may overwrite the thread's last error.
        const DWORD error = ::GetLastError();
        // A folder cannot be opened for reading without backup rights: say what it is instead.
        const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw Error(path + " は通常のファイルではありません");
        throw Error(path + " を開けません: " + SystemErrorText(error));
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    LARGE_INTEGER size{};
    // A handle that is not a disk file, such as a pipe, is refused; it is closed here because a
    // throwing constructor gets no destructor call.
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) {
        ::CloseHandle(file);
        throw Error(path + " は通常のファイルではありません");
    }
    m_size = static_cast<std::uint64_t>(size.QuadPart);
}

ReadOnlyFile::~ReadOnlyFile() { ::CloseHandle(AsHandle(m_handle)); }

std::optional<std::uint64_t> ReadOnlyFile::CurrentSize() const
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(AsHandle(m_handle), &size))
        return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<std::size_t> ReadOnlyFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                                                std::string& errorText) const
{
    // Carries the offset in two 32-bit halves: 0x100000005 gives OffsetHigh 1 and Offset 5.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    // ReadFile counts in a DWORD, so one call asks for at most 1 GiB; a larger request comes back
    // short.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(AsHandle(m_handle), buffer, want, &n, &at)) {
        const DWORD error = ::GetLastError();
        // With an OVERLAPPED offset at or past the end, ReadFile fails with this code instead of
        // reading 0 bytes.
        if (error == ERROR_HANDLE_EOF)
            return 0;
        errorText = SystemErrorText(error);
        return std::nullopt;
    }
    return n;
}

} // namespace velmora

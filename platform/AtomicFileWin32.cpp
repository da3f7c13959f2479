#include "platform/AtomicFile.h"

#include "platform/UserSid.h"
#include "platform/WideText.h"

#include <cstdint>
#include <limits>
#include <random>
#include <windows.h>

namespace velmora {
namespace {

// The error of the last failed call, as the portable codes where callers compare with them.
std::error_code LastError()
{
    const DWORD code = ::GetLastError();
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return std::make_error_code(std::errc::permission_denied);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::make_error_code(std::errc::no_space_on_device);
    default:
        return {static_cast<int>(code), std::system_category()};
    }
}

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    bool Close()
    {
        const bool ok = !Valid() || ::CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE m_handle;
};

HANDLE OpenForReading(const std::string& path)
{
    // Others may read, write or replace the file meanwhile, as on POSIX.
    return ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Reads to the end; fails with file_too_large once more than maxBytes arrived.
std::string ReadToEnd(HANDLE file, std::size_t maxBytes, std::error_code& ec)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            ec = LastError();
            return {};
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
        if (bytes.size() > maxBytes) {
            ec = std::make_error_code(std::errc::file_too_large);
            return {};
        }
    }
    return bytes;
}

// A fresh file next to target, named so that no listing takes it for an INI file.
HANDLE CreateTemporary(const std::string& folder, const std::string& base, std::string& tempPath,
                       SECURITY_ATTRIBUTES* security)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(8, ' ');
        for (char& c : suffix)
            c = kAlphabet[pick(random)];
        tempPath = folder + "." + base.substr(0, 64) + "." + suffix + ".tmp";
        HANDLE file = ::CreateFileW(Utf8ToWide(tempPath).c_str(), GENERIC_WRITE, 0, security, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

} // namespace

std::string ReadWholeFile(const std::string& path, std::error_code& ec)
{
    ec.clear();
    Handle file(OpenForReading(path));
    if (!file.Valid()) {
        ec = LastError();
        return {};
    }
    return ReadToEnd(file.Get(), std::numeric_limits<std::size_t>::max(), ec);
}

std::string ReadRegularFile(const std::string& path, std::size_t maxBytes, std::error_code& ec)
{
    ec.clear();
    const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return {};
    }
    Handle file(OpenForReading(path));
    if (!file.Valid()) {
        ec = LastError();
        return {};
    }
    // A device or a pipe in the file's place could block a read.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) {
        ec = LastError();
        return {};
    }
    if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        ec = std::make_error_code(std::errc::file_too_large);
        return {};
    }
    // The size may have grown since the look at it.
    return ReadToEnd(file.Get(), maxBytes, ec);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::error_code& ec, bool ownerOnly)
{
    ec.clear();
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::wstring target = Utf8ToWide(path);

    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    // A write-protected file stays protected, even though the folder would allow a rename.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ec = std::make_error_code(std::errc::permission_denied);
        return false;
    }

    // A new file that may hold credentials is this user's alone; any other takes the rights of its
    // folder, and a replaced one keeps its own (ReplaceFileW below).
    OwnerOnlySecurity ownerOnlySecurity;
    SECURITY_ATTRIBUTES* security = ownerOnly && !exists ? ownerOnlySecurity.Attributes() : nullptr;
    std::string tempPath;
    Handle file(CreateTemporary(folder, base, tempPath, security));
    if (!file.Valid()) {
        ec = LastError();
        return false;
    }
    const std::wstring temp = Utf8ToWide(tempPath);
    bool ok = WriteAll(file.Get(), bytes) && ::FlushFileBuffers(file.Get()) != 0;
    ok = file.Close() && ok;
    if (ok && exists) {
        // The old file's attributes and rights go to the new one.
        ok = ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) !=
             0;
        if (!ok && ::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT)
            ok = ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    } else if (ok) {
        ok = ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    if (!ok) {
        ec = LastError();
        ::DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

} // namespace velmora

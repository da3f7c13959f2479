#include "platform/FileSystem.h"

#include "platform/UserSid.h"
#include "platform/WideText.h"

#include <windows.h>

namespace velmora {
namespace {

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(Utf8ToWide(path).c_str()); }

} // namespace

std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    // The folder's own spelling of the name, which may differ in case from the one asked for.
    std::optional<std::string> found;
    for (const std::string& candidate : ListFolder(folder).value_or(std::vector<std::string>{})) {
        if (candidate == name)
            return candidate;
        if (EqualsNoCase(candidate, name) && (!found || candidate < *found))
            found = candidate;
    }
    return found;
}

std::optional<std::vector<std::string>> ListFolder(const std::string& folder)
{
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = Utf8ToWide((folder.empty() ? std::string("./") : folder) + "*");
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        // Nothing found is an empty folder only when the folder is there (Wine says the same of
        // a missing one).
        if (::GetLastError() == ERROR_FILE_NOT_FOUND && IsFolder(folder.empty() ? std::string("./") : folder))
            return std::vector<std::string>{};
        return std::nullopt;
    }
    std::vector<std::string> names;
    do {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(WideToUtf8(name));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

bool CreateFolders(const std::string& path)
{
    // Each new folder is this user's alone (it may hold credentials); existing ones keep theirs.
    OwnerOnlySecurity ownerOnly;
    std::string partial;
    std::size_t pos = 0;
    while (pos < path.size()) {
        const std::size_t next = path.find_first_of("/\\", pos);
        const std::size_t end = next == std::string::npos ? path.size() : next;
        partial = path.substr(0, end);
        pos = end + 1;
        // Skip the drive ("C:") and the empty parts of "//server/share" and doubled separators.
        if (partial.empty() || partial.back() == ':' || partial.back() == '/' || partial.back() == '\\')
            continue;
        if (!::CreateDirectoryW(Utf8ToWide(partial).c_str(), ownerOnly.Attributes()) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_ACCESS_DENIED)
            break;
    }
    return IsFolder(path);
}

bool IsPlainFile(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsHiddenOrSystem(const std::string& folder, std::string_view name)
{
    const DWORD attributes = Attributes(folder + std::string(name));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

bool IsAbsolutePath(std::string_view path)
{
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
        path[1] == ':' && separator(path[2]))
        return true;
    return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

std::string OwnName(const std::string& path)
{
    // Both separators: names given on the command line come with backslashes.
    const std::size_t slash = path.find_last_of("/\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

std::optional<FileStamp> StampOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    // The time in 100-nanosecond steps since 1601, as the file system keeps it.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return FileStamp{(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                     static_cast<std::int64_t>(ticks / 10000000), static_cast<std::int64_t>(ticks % 10000000) * 100};
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(Utf8ToWide(path).c_str()) != 0; }

} // namespace velmora

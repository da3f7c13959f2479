/*
 * Answers each question by asking the kernel anew with POSIX calls; nothing is remembered between
 * calls. Failures come back as false or nothing, so a caller cannot tell a missing file from one
 * it may not reach. Questions about a path's kind, existence or stamp go through stat and so
 * follow symbolic links. The name lookup builds on the folder listing, and folder creation lets
 * IsFolder give its result.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name)
{
    const std::string exact = folder + std::string(name);
    struct stat st {};
    // An empty name would probe the folder itself and match it. lstat also finds a link whose
    // target is gone.
    if (!name.empty() && ::lstat(exact.c_str(), &st) == 0)
        return std::string(name);
    // Several candidates can exist on a case-sensitive file system: take the least, so every
    // lookup picks the same one.
    std::optional<std::string> found;
    // A folder that cannot be opened counts as empty. With "Foo.ini" and "FOO.ini" present,
    // "foo.ini" finds "FOO.ini", since "O" sorts before "o".
    for (const std::string& candidate : ListFolder(folder).value_or(std::vector<std::string>{}))
        if (EqualsNoCase(candidate, name) && (!found || candidate < *found))
            found = candidate;
    return found;
}

std::optional<std::vector<std::string>> ListFolder(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool CreateFolders(const std::string& path)
{
    std::string partial;
    for (const auto& part : std::filesystem::path(path)) {
        partial = (std::filesystem::path(partial) / part).string();
        // "/a/b/" comes as "/", "a", "b" and an empty last part; only "/a" and "/a/b" are made.
        if (part == "/" || part.empty())
            continue;
        // The umask applies to mkdir's mode; the owner's own rights must not depend on it.
        if (::mkdir(partial.c_str(), 0700) == 0)
            ::chmod(partial.c_str(), 0700);
        else if (errno != EEXIST)
            break;
    }
    // A plain file in the way also gives EEXIST above, so the final state decides.
    return IsFolder(path);
}

bool IsPlainFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsHiddenOrSystem(const std::string& /*folder*/, std::string_view name)
{
    return !name.empty() && name.front() == '.' && !EqualsNoCase(name, ".ini");
}

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string OwnName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<FileStamp> StampOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Removes the name itself: a symbolic link goes, its target stays.
bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

} // namespace velmora

#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name)
{
    const std::string exact = folder + std::string(name);
    struct stat st {};
    if (!name.empty() && ::lstat(exact.c_str(), &st) == 0)
        return std::string(name);
    // Several candidates can exist on a case-sensitive file system: take the least, so every
    // lookup picks the same one.
    std::optional<std::string> found;
    for (const std::string& candidate : ListFolder(folder).value_or(std::vector<std::string>{}))
        if (EqualsNoCase(candidate, name) && (!found || candidate < *found))
            found = candidate;
    return found;
}

bool LessNoCase(std::string_view a, std::string_view b)
{
    const auto folded = [](char c) { return static_cast<unsigned char>(FoldAscii(c)); };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (folded(a[i]) != folded(b[i]))
            return folded(a[i]) < folded(b[i]);
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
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
        if (part == "/" || part.empty())
            continue;
        // The umask applies to mkdir's mode; the owner's own rights must not depend on it.
        if (::mkdir(partial.c_str(), 0700) == 0)
            ::chmod(partial.c_str(), 0700);
        else if (errno != EEXIST)
            break;
    }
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

std::string OwnName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

} // namespace velmora

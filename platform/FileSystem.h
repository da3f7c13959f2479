#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// File-system questions the program asks, answered alike on every platform. Paths are UTF-8.

// The name of the entry of folder that equals name without regard to letter case (ASCII letters),
// preferring an exact match; nothing when there is none. folder ends in "/".
std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name);

// The names of a folder's entries ("." and ".." left out), in no particular order; nothing when
// the folder cannot be opened.
std::optional<std::vector<std::string>> ListFolder(const std::string& folder);

// Creates the folder and its missing parents, each one readable by its owner alone whatever the
// umask (they may hold credentials); folders that exist keep their rights. True when the folder
// exists afterwards.
bool CreateFolders(const std::string& path);

// True for a regular file (after following symbolic links), false for folders and the rest.
bool IsPlainFile(const std::string& path);

// True for an existing folder.
bool IsFolder(const std::string& path);

// Hidden or system entry. POSIX files have no such attributes, so a name that begins with "." is
// hidden, except ".ini" (in any case) itself: that is the account with the empty name.
bool IsHiddenOrSystem(const std::string& folder, std::string_view name);

// True for a path that names the same file from any current folder: "/" first; on Windows a
// drive and a separator ("C:/", "C:\\") or a network share ("\\\\server\\share").
bool IsAbsolutePath(std::string_view path);

// The part of a path after its last "/" (the whole path when it has none).
std::string OwnName(const std::string& path);

// True when anything exists at path (a symbolic link is followed).
bool Exists(const std::string& path);

// A file's size and time of its last change, to tell later whether it changed; nothing when it
// cannot be asked.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const std::string& path);

// Deletes a file; true on success.
bool RemoveFile(const std::string& path);

// ASCII case-insensitive equality of names.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// The order of sorted name lists: ASCII letters folded to lower case (so "_" and the other signs
// between "Z" and "a" come before letters, as in the sorted lists of the original platform), other
// bytes by value, which puts UTF-8 text in code point order after ASCII. Names that differ only
// in case are ordered by their bytes, so the order never depends on the order of the folder.
bool LessNoCase(std::string_view a, std::string_view b);

} // namespace velmora

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// One INI file, read and written key by key. The file is read once, at the first read of this
// object, and later reads answer from those bytes; a write goes to the file (read anew first) and
// is seen by later reads. A new object sees changes made by another program. Texts are UTF-8 here
// and Shift-JIS in the file. Format details are in IniText.h.
//
// Only a regular file of at most kMaxFileBytes is read: anything else in its place (a FIFO, a
// device, a folder) or a larger file makes a read throw Error naming the file and saying why, and
// a write throw the error of a write that failed; nothing waits for a FIFO.
class IniFile {
public:
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    // ownerOnly: a file this object creates is readable by its owner alone (credentials).
    explicit IniFile(std::string path, bool ownerOnly = false);

    const std::string& path() const { return m_path; }

    // The stored value cut to at most 2047 bytes of the file, or def when the key or the file is
    // missing (or cannot be opened). Bytes that are not Shift-JIS read as U+FFFD.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal, or hexadecimal after "$", "0x" or "0X"; def for anything else.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // An integer; non-zero is true. def when the value is not an integer.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Sets one key and has it on disk before returning (see AtomicFile.h); a missing file is
    // created, a missing folder is not. Throws Error("<path> に書き込めません") when the file cannot
    // be written, and Error naming the key when the value cannot be stored (a character outside
    // Shift-JIS, a line break); the file then stays as it was.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Sets every key of the list, in its order, in one replacement of the file: the bytes are
    // those that WriteString for each key one after the other would leave, and a crash at any
    // moment leaves the file with all of the new values or none. Every name and value is checked
    // before the file is touched.
    using Entries = std::vector<std::pair<std::string_view, std::string_view>>;
    void WriteStrings(std::string_view section, const Entries& entries);
    // Throws the error WriteString would throw for this value, without touching the file.
    void CheckValue(std::string_view key, std::string_view value) const;
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // The message of a write that failed.
    static std::string WriteErrorMessage(const std::string& path);

    // The integer forms every reader accepts; false for anything else (value untouched).
    static bool ParseInteger(std::string_view text, int& value);

private:
    std::string AnsiValue(std::string_view key, std::string_view value) const;
    const std::string& Text() const;

    std::string m_path;
    bool m_ownerOnly = false;
    mutable std::optional<std::string> m_text; // the file's bytes once read (empty when unreadable)
};

} // namespace velmora

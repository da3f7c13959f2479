#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::ini {

// The INI format on the file's own bytes (Shift-JIS), without any file access, so the parser can
// be tested and fuzzed on its own.
//
// Reading: lines end in CR LF or LF; blanks around names and values are ignored; a value in
// matching quotes loses them; lines starting with ";" are comments. Section and key names match
// without regard to case (ASCII letters; the two bytes of a double-byte character compare
// exactly). The first section of a name and its first key of a name count.

// Longest value a read returns, in bytes.
constexpr std::size_t kMaxValueBytes = 2047;

// The value of key in section (blanks and quotes removed, not yet cut), or nothing if absent.
std::optional<std::string> FindValue(std::string_view file, std::string_view section, std::string_view key);

// The first bytes of value, at most maxBytes, never ending in half a double-byte character.
std::string_view CutValue(std::string_view value, std::size_t maxBytes = kMaxValueBytes);

// The file with key set to value: a present key's line is rewritten where it stands, a missing
// key goes after the last key of its section, a missing section goes to the end. Every other
// line stays byte for byte; written lines end in CR LF. The caller has checked the names and
// the value (see IsValidName, IsValidValue).
std::string SetValue(std::string_view file, std::string_view section, std::string_view key, std::string_view value);

// A section or key name that a file line can hold and a read can find again.
bool IsValidName(std::string_view name);

// A value that stays on its line.
bool IsValidValue(std::string_view value);

// ASCII case-insensitive equality that keeps double-byte characters whole.
bool NamesEqual(std::string_view a, std::string_view b);

} // namespace velmora::ini

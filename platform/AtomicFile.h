#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

// Replaces the file at path with bytes so that a crash, a kill or a full disk at any instant
// leaves either the old file or the new one: the bytes go to a temporary file in the same
// folder, reach the disk, and the temporary file is renamed over the old one. An existing file
// keeps its permissions; a new one is readable by its owner alone when ownerOnly is set, else by
// what the umask allows. A symbolic link keeps pointing to the file it names. Returns false with
// ec set (and the old file untouched) on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::error_code& ec, bool ownerOnly = false);

// The whole content of a file. A missing file gives an empty text and ec "no such file".
std::string ReadWholeFile(const std::string& path, std::error_code& ec);

// The content of a regular file of at most maxBytes. Opening never waits, so a FIFO or a device
// in the file's place cannot block the caller. ec is std::errc::invalid_argument for anything but
// a regular file (is_a_directory for a folder) and std::errc::file_too_large for a larger file.
std::string ReadRegularFile(const std::string& path, std::size_t maxBytes, std::error_code& ec);

} // namespace velmora

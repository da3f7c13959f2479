#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// A local regular file opened to be read and sent. Others may still read, write, rename or delete
// it meanwhile; opening never waits (a FIFO in its place is refused, not waited for).
class ReadOnlyFile {
public:
    // Throws Error "<path> を開けません: <why>", or "<path> は通常のファイルではありません".
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The size when it was opened.
    std::uint64_t Size() const { return m_size; }
    // The size now; nothing when the system cannot tell.
    std::optional<std::uint64_t> CurrentSize() const;
    // Reads up to size bytes from offset: the count, 0 at the end of the file, or nothing with
    // errorText set.
    std::optional<std::size_t> ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                                      std::string& errorText) const;

private:
    std::intptr_t m_handle;
    std::uint64_t m_size = 0;
};

} // namespace velmora

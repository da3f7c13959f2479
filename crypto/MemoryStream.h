#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// An in-memory byte stream with a position: reads take bytes from the position on, writes
// overwrite from the position on and grow the stream.
class MemoryStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}

    // Reads up to count bytes into buffer; returns the number read (0 at the end).
    int Read(void* buffer, int count);
    // Writes count bytes; returns count.
    int Write(const void* buffer, int count);

    std::int64_t Position() const { return static_cast<std::int64_t>(m_position); }
    // Positions beyond the end are clamped to the end.
    void SetPosition(std::int64_t position);
    void Rewind() { m_position = 0; }
    std::int64_t Size() const { return static_cast<std::int64_t>(m_bytes.size()); }
    const std::string& Bytes() const { return m_bytes; }
    void Clear();

private:
    std::string m_bytes;
    std::size_t m_position = 0;
};

} // namespace velmora

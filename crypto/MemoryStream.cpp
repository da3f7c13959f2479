/*
 * Keeps a byte string and one position shared by reading and writing, so bytes just written can be
 * read only after the position is moved back.
 */
#include "crypto/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace velmora {

int MemoryStream::Read(void* buffer, int count)
{
    if (count <= 0 || m_position >= m_bytes.size())
        return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(count), m_bytes.size() - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    return static_cast<int>(n);
}

int MemoryStream::Write(const void* buffer, int count)
{
    if (count <= 0)
        return 0;
    const auto n = static_cast<std::size_t>(count);
    // Grows only by the part that runs past the end: at position 6 of 8 bytes, writing 5
    // overwrites 2 and extends the string to 11.
    if (m_position + n > m_bytes.size())
        m_bytes.resize(m_position + n);
    std::memcpy(m_bytes.data() + m_position, buffer, n);
    m_position += n;
    return count;
}

void MemoryStream::SetPosition(std::int64_t position)
{
    m_position = position <= 0 ? 0 : std::min(static_cast<std::size_t>(position), m_bytes.size());
}

void MemoryStream::Clear()
{
    m_bytes.clear();
    m_position = 0;
}

} // namespace velmora

#pragma once

#include "net/Deadline.h"
#include "net/Stream.h"
#include "platform/Error.h"
#include "platform/ReadOnlyFile.h"

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

// The local file could not be read: no fault of the connection.
class LocalFileError : public Error {
public:
    using Error::Error;
};

// A local file opened to be sent: read-only, so other programs may still read and write it.
class LocalFile {
public:
    // Throws Error naming the path when it cannot be opened or is no regular file.
    explicit LocalFile(const std::string& path);

    const ReadOnlyFile& File() const { return m_file; }
    const std::string& Path() const { return m_path; }
    // The size when it was opened.
    std::uint64_t Size() const { return m_file.Size(); }
    // True when the file now holds fewer than `bytes` bytes (it was cut while it was sent).
    bool ShorterThan(std::uint64_t bytes) const;

private:
    std::string m_path;
    ReadOnlyFile m_file;
};

// Sends the file from byte `offset` to its end over the data connection, as it reads it.
// `progress` gets the bytes sent so far. Local read failures (LocalFileError) name the file's path.
std::uint64_t SendFile(const LocalFile& file, std::uint64_t offset, Stream& data, Deadline& deadline,
                       const std::function<void(std::uint64_t)>& progress);

} // namespace velmora

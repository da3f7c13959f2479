#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// The parts of SFTP version 3 that an uploader speaks: packet types, status codes, and the
// encoding of requests and replies (big-endian integers, length-prefixed strings).
namespace sftp {

enum Type : std::uint8_t {
    Init = 1,
    Version = 2,
    Open = 3,
    Close = 4,
    Write = 6,
    Remove = 13,
    Stat = 17,
    Rename = 18,
    Status = 101,
    Handle = 102,
    Attrs = 105,
    Extended = 200,
};

enum StatusCode : std::uint32_t {
    Ok = 0,
    Eof = 1,
    NoSuchFile = 2,
    PermissionDenied = 3,
    Failure = 4,
    BadMessage = 5,
    NoConnection = 6,
    ConnectionLost = 7,
    OpUnsupported = 8,
};

enum OpenFlags : std::uint32_t {
    OpenWrite = 0x02,
    OpenCreate = 0x08,
    OpenTruncate = 0x10,
};

constexpr std::uint32_t AttrSize = 0x01;
constexpr std::uint32_t AttrPermissions = 0x04;

// The extension that renames onto an existing name in one step.
constexpr const char* kPosixRename = "posix-rename@openssh.com";

// Writes a request: the length is filled in by Finish.
class Builder {
public:
    explicit Builder(Type type);
    Builder& U8(std::uint8_t v);
    Builder& U32(std::uint32_t v);
    Builder& U64(std::uint64_t v);
    Builder& Str(const std::string& s);
    // The packet with its length in front.
    const std::string& Finish();

private:
    std::string m_bytes;
};

// Reads a reply body (after the length); every read is checked against the end.
class Reader {
public:
    explicit Reader(const std::string& body) : m_data(body) {}
    std::optional<std::uint8_t> U8();
    std::optional<std::uint32_t> U32();
    std::optional<std::uint64_t> U64();
    std::optional<std::string> Str();

private:
    const std::string& m_data;
    std::size_t m_pos = 0;
};

// A reply to one request.
struct Reply {
    std::uint8_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t status = 0; // Status
    std::string message;      // Status: the server's words (may be empty)
    std::string handle;       // Handle
    std::uint32_t attrFlags = 0;
    std::uint64_t size = 0;        // Attrs, when AttrSize is in attrFlags
    std::uint32_t permissions = 0; // Attrs, when AttrPermissions is in attrFlags
};

// Parses a reply body of the types above; nullopt when it is malformed.
std::optional<Reply> ParseReply(const std::string& body);

// The length a WRITE packet needs in front of `dataSize` bytes of data with `handle`.
std::size_t WriteHeaderSize(const std::string& handle);
// Writes that header into `out` (WriteHeaderSize bytes).
void PutWriteHeader(char* out, std::uint32_t id, const std::string& handle, std::uint64_t offset,
                    std::uint32_t dataSize);

// A short Japanese description of a status code, for messages.
std::string StatusText(std::uint32_t status);

} // namespace sftp
} // namespace velmora

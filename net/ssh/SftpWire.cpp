/*
 * Encodes SFTP requests and decodes replies, without doing any I/O. Builder collects a request
 * behind a reserved length field that Finish fills in; WRITE headers are instead laid directly
 * into the caller's buffer, which spares copying each block through a string. Reader walks a reply
 * body with bounds checks, and ParseReply uses it to fill the Reply fields that belong to the
 * packet's type.
 */
#include "net/ssh/SftpWire.h"

namespace velmora::sftp {

namespace {

// Most significant byte first, whatever the host's byte order: 32793 (0x8019) becomes 00 00 80 19.
void PutU32(char* out, std::uint32_t v)
{
    out[0] = static_cast<char>(v >> 24);
    out[1] = static_cast<char>(v >> 16);
    out[2] = static_cast<char>(v >> 8);
    out[3] = static_cast<char>(v);
}

} // namespace

Builder::Builder(Type type)
{
    // Holds the place of the length, which is unknown until the last field is in.
    m_bytes.assign(4, '\0');
    U8(type);
}

Builder& Builder::U8(std::uint8_t v)
{
    m_bytes.push_back(static_cast<char>(v));
    return *this;
}

Builder& Builder::U32(std::uint32_t v)
{
    char b[4];
    PutU32(b, v);
    m_bytes.append(b, 4);
    return *this;
}

Builder& Builder::U64(std::uint64_t v)
{
    U32(static_cast<std::uint32_t>(v >> 32));
    return U32(static_cast<std::uint32_t>(v));
}

Builder& Builder::Str(const std::string& s)
{
    // The prefix counts bytes, not characters: "ab" becomes 00 00 00 02 61 62.
    U32(static_cast<std::uint32_t>(s.size()));
    m_bytes += s;
    return *this;
}

// The length does not count its own four bytes. The returned reference points into the Builder, so
// it is valid only as long as the Builder lives and is not appended to.
const std::string& Builder::Finish()
{
    PutU32(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size() - 4));
    return m_bytes;
}

std::optional<std::uint8_t> Reader::U8()
{
    // m_pos never passes the end, so the unsigned subtraction cannot wrap.
    if (m_data.size() - m_pos < 1)
        return std::nullopt;
    return static_cast<std::uint8_t>(m_data[m_pos++]);
}

std::optional<std::uint32_t> Reader::U32()
{
    if (m_data.size() - m_pos < 4)
        return std::nullopt;
    std::uint32_t v = 0;
    // The cast to unsigned char matters where char is signed: a byte of 0x80 or above would
    // otherwise be sign-extended and set all the higher bits.
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(m_data[m_pos++]);
    return v;
}

std::optional<std::uint64_t> Reader::U64()
{
    const auto hi = U32();
    const auto lo = U32();
    if (!hi || !lo)
        return std::nullopt;
    return (static_cast<std::uint64_t>(*hi) << 32) | *lo;
}

// The announced length is checked against what is left before anything is copied, so a huge value
// from the server yields nullopt, not a huge allocation. The length itself stays consumed then.
std::optional<std::string> Reader::Str()
{
    const auto n = U32();
    if (!n || m_data.size() - m_pos < *n)
        return std::nullopt;
    std::string s = m_data.substr(m_pos, *n);
    m_pos += *n;
    return s;
}

std::optional<Reply> ParseReply(const std::string& body)
{
    // Reader keeps a reference to body and does not copy it.
    Reader r(body);
    Reply reply;
    const auto type = r.U8();
    const auto id = r.U32();
    if (!type || !id)
        return std::nullopt;
    reply.type = *type;
    reply.id = *id;
    switch (reply.type) {
    case Status: {
        const auto code = r.U32();
        if (!code)
            return std::nullopt;
        reply.status = *code;
        // Some servers leave out the message and language tag.
        if (auto message = r.Str())
            reply.message = *message;
        return reply;
    }
    case Handle: {
        // An empty handle or one over 256 bytes, the protocol's limit, makes the reply malformed.
        auto handle = r.Str();
        if (!handle || handle->empty() || handle->size() > 256)
            return std::nullopt;
        reply.handle = std::move(*handle);
        return reply;
    }
    case Attrs: {
        const auto flags = r.U32();
        if (!flags)
            return std::nullopt;
        reply.attrFlags = *flags;
        if (*flags & AttrSize) {
            const auto size = r.U64();
            if (!size)
                return std::nullopt;
            reply.size = *size;
        }
        // Optional fields follow one another without tags, so uid and gid must be read past to
        // reach the permissions. Fields after those are left unread.
        if (*flags & 0x02 && (!r.U32() || !r.U32())) // uid, gid
            return std::nullopt;
        if (*flags & AttrPermissions) {
            const auto perm = r.U32();
            if (!perm)
                return std::nullopt;
            reply.permissions = *perm;
        }
        return reply;
    }
    default:
        return std::nullopt;
    }
}

// Length, type, id, handle length, handle, offset and data length, in wire order. A four-byte
// handle gives 29.
std::size_t WriteHeaderSize(const std::string& handle) { return 4 + 1 + 4 + 4 + handle.size() + 8 + 4; }

void PutWriteHeader(char* out, std::uint32_t id, const std::string& handle, std::uint64_t offset,
                    std::uint32_t dataSize)
{
    // The packet length covers the data that follows but not itself: a 29-byte header with 32768
    // bytes of data gives 32793.
    PutU32(out, static_cast<std::uint32_t>(WriteHeaderSize(handle) - 4 + dataSize));
    out[4] = static_cast<char>(Write);
    PutU32(out + 5, id);
    PutU32(out + 9, static_cast<std::uint32_t>(handle.size()));
    // The handle starts at byte 13, after the fixed fields; p ends just behind it, where offset
    // and data length go.
    char* p = out + 13;
    for (char c : handle)
        *p++ = c;
    PutU32(p, static_cast<std::uint32_t>(offset >> 32));
    PutU32(p + 4, static_cast<std::uint32_t>(offset));
    PutU32(p + 8, dataSize);
}

std::string StatusText(std::uint32_t status)
{
    switch (status) {
    case NoSuchFile:
        return "ファイルまたはフォルダーがありません";
    case PermissionDenied:
        return "アクセスが拒否されました";
    case Failure:
        return "サーバー側で失敗しました";
    case BadMessage:
        return "要求が正しくないと言われました";
    case NoConnection:
    case ConnectionLost:
        return "接続が失われました";
    case OpUnsupported:
        return "サーバーがこの操作に対応していません";
    default:
        return "エラー " + std::to_string(status);
    }
}

} // namespace velmora::sftp

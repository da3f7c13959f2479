/*
 * Turns a libssh channel into a stream of length-prefixed SFTP packets. Start has to run first,
 * since it consumes the version reply, which carries no request id; after that Call pairs one
 * request with one reply, while Send and Receive can be used apart to keep several requests under
 * way. Incoming bytes pass through Fill into m_in, and m_inPos marks how much of it has been
 * parsed. A failure in sending, reading or parsing clears m_sound before it throws, and nothing
 * here sets it again.
 */
#include "net/ssh/SftpChannel.h"

#include "net/ssh/SshSession.h"
#include "platform/Error.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

namespace velmora {

namespace {

// No reply to our requests comes near this; a bigger length means the stream is not SFTP.
constexpr std::uint32_t kMaxReply = 256 * 1024;

// The bytes go through unsigned char because a signed 0x80 would widen to 0xFFFFFF80 and spoil the
// upper bits. Bytes 00 00 01 02 give 258. The caller makes sure four bytes are there.
std::uint32_t BigEndian32(const char* p)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[3]));
}

// Takes all the server writes to standard error, so libssh keeps none of it and opens the
// channel's window again at once: a server flooding it neither grows our memory nor holds up the
// replies queued behind it. Standard output is left where it is, for Fill.
int DropStandardError(ssh_session, ssh_channel, void*, std::uint32_t len, int isStderr, void*)
{
    return isStderr ? static_cast<int>(len) : 0;
}

// One static struct serves all channels: libssh keeps the pointer, not a copy, so it has to
// outlive each of them. It holds no per-channel state.
ssh_channel_callbacks_struct* StandardErrorDropper()
{
    static ssh_channel_callbacks_struct callbacks = [] {
        ssh_channel_callbacks_struct c{};
        ssh_callbacks_init(&c);
        c.channel_data_function = DropStandardError;
        return c;
    }();
    return &callbacks;
}

} // namespace

// Takes over the channel, which the destructor frees; the session is only referenced and must
// outlive this object.
SftpChannel::SftpChannel(SshSession& session, ssh_channel_struct* channel) : m_session(session), m_channel(channel)
{
    ssh_set_channel_callbacks(m_channel, StandardErrorDropper());
}

SftpChannel::~SftpChannel() { ssh_channel_free(m_channel); }

void SftpChannel::Broken(const std::string& why)
{
    m_sound = false;
    throw Error("サーバー " + m_session.Where() + ": " + why);
}

void SftpChannel::Start(const Deadline& deadline)
{
    Deadline sending = deadline; // sending extends its deadline; the start as a whole has one
    Send(sftp::Builder(sftp::Init).U32(3).Finish(), sending);
    Deadline wait = deadline;
    while (true) {
        // The length field does not count its own four bytes, so a packet occupies 4 + length
        // bytes in the buffer.
        if (m_in.size() - m_inPos >= 5) {
            const std::uint32_t length = BigEndian32(m_in.data() + m_inPos);
            if (length > kMaxReply || length < 5)
                Broken("SFTP の開始に対する応答が正しくありません");
            if (m_in.size() - m_inPos >= 4 + length) {
                const auto type = static_cast<unsigned char>(m_in[m_inPos + 4]);
                const std::uint32_t version = BigEndian32(m_in.data() + m_inPos + 5);
                // Type and version take five of the counted bytes, so length - 5 bytes of name and
                // data pairs follow; at least four are needed for a string's length.
                if (type == sftp::Version && length >= 9) {
                    // name and data of each extension the server offers
                    const std::string rest = m_in.substr(m_inPos + 9, length - 5);
                    sftp::Reader r(rest);
                    while (auto name = r.Str()) {
                        m_extensions.push_back(*name);
                        if (!r.Str())
                            break;
                    }
                }
                m_inPos += 4 + length;
                if (type != sftp::Version)
                    Broken("SFTP の開始に対する応答が正しくありません");
                if (version < 3)
                    Broken("SFTP のバージョン " + std::to_string(version) + " には対応していません");
                return;
            }
        }
        Fill(wait, true);
    }
}

bool SftpChannel::Offers(const std::string& extension) const
{
    for (const std::string& name : m_extensions)
        if (name == extension)
            return true;
    return false;
}

void SftpChannel::Send(const char* data, std::size_t size, Deadline& deadline)
{
    while (size > 0) {
        // Done again for each chunk, because every accepted chunk moves the deadline.
        m_session.LimitTo(deadline);
        const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(size, 1 << 20));
        const int n = ssh_channel_write(m_channel, data, chunk);
        if (n < 0 || (n == 0 && chunk > 0)) {
            m_sound = false;
            m_session.Fail("送信に失敗しました", deadline);
        }
        if (n > 0)
            deadline.Extend();
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Returns true only when bytes were added, which need not complete a reply, so callers check the
// buffer again.
bool SftpChannel::Fill(Deadline& deadline, bool wait)
{
    // Parsed bytes are dropped cheaply when nothing follows them; otherwise the rest is moved down
    // only once more than 64 KiB has been parsed, not after each reply.
    if (m_inPos > 0 && m_inPos == m_in.size()) {
        m_in.clear();
        m_inPos = 0;
    } else if (m_inPos > 64 * 1024) {
        m_in.erase(0, m_inPos);
        m_inPos = 0;
    }
    int available = 0;
    if (wait) {
        const int left = deadline.RemainingMs();
        // Must be caught before polling, as libssh takes a negative timeout as a wait without end.
        if (left <= 0) {
            m_sound = false;
            m_session.ThrowTimeout(deadline);
        }
        available = ssh_channel_poll_timeout(m_channel, left, 0);
    } else {
        available = ssh_channel_poll(m_channel, 0);
    }
    // SSH_EOF is itself negative, so it is tested before the general error to get its own message.
    if (available == SSH_EOF) {
        m_sound = false;
        m_session.Fail("サーバーが SFTP を終了しました", deadline);
    }
    if (available < 0) {
        m_sound = false;
        m_session.Fail("受信に失敗しました", deadline);
    }
    // While waiting, zero can mean a closed channel as well as an expired wait; the channel's
    // state tells which to report.
    if (available == 0) {
        if (wait) {
            m_sound = false;
            if (!ssh_channel_is_open(m_channel) || ssh_channel_is_eof(m_channel))
                m_session.Fail("サーバーが SFTP を終了しました", deadline);
            m_session.ThrowTimeout(deadline);
        }
        return false;
    }
    const std::size_t old = m_in.size();
    m_in.resize(old + static_cast<std::size_t>(available));
    const int n = ssh_channel_read_nonblocking(m_channel, m_in.data() + old, static_cast<std::uint32_t>(available), 0);
    if (n < 0) {
        // Takes back the room added for the read, so its zero bytes are never parsed as a reply.
        m_in.resize(old);
        m_sound = false;
        m_session.Fail("受信に失敗しました", deadline);
    }
    m_in.resize(old + static_cast<std::size_t>(n));
    return n > 0;
}

std::optional<sftp::Reply> SftpChannel::Receive(Deadline& deadline, bool wait)
{
    while (true) {
        if (m_in.size() - m_inPos >= 4) {
            const std::uint32_t length = BigEndian32(m_in.data() + m_inPos);
            // Five bytes is the least a reply can have: one for the type and four for the request
            // id.
            if (length > kMaxReply || length < 5)
                Broken("サーバーの SFTP 応答が正しくありません (長さ " + std::to_string(length) + ")");
            if (m_in.size() - m_inPos >= 4 + static_cast<std::size_t>(length)) {
                const std::string body = m_in.substr(m_inPos + 4, length);
                m_inPos += 4 + length;
                auto reply = sftp::ParseReply(body);
                if (!reply)
                    Broken("サーバーの SFTP 応答を読めません");
                deadline.Extend(); // a whole reply is progress; its single bytes are not
                return reply;
            }
        }
        // Without waiting, the loop goes on while bytes keep arriving, and a partial reply stays
        // in m_in for the next call.
        if (!Fill(deadline, wait) && !wait)
            return std::nullopt;
    }
}

bool SftpChannel::Close(const Deadline& deadline)
{
    if (deadline.RemainingMs() <= 0 || !ssh_channel_is_open(m_channel))
        return false;
    // The time left becomes the session's timeout and is not put back here.
    m_session.SetTimeout(std::chrono::milliseconds(deadline.RemainingMs()));
    return ssh_channel_close(m_channel) == SSH_OK;
}

// Expects no other request to be unanswered: an earlier one's reply would arrive first, fail the
// id check and end the session's use. Receive waits here, so it returns a reply or throws.
sftp::Reply SftpChannel::Call(const std::string& packet, std::uint32_t id, Deadline& deadline)
{
    Send(packet, deadline);
    auto reply = Receive(deadline);
    if (reply->id != id)
        Broken("サーバーの SFTP 応答が要求と合いません");
    return *reply;
}

} // namespace velmora

#include "net/ftp/ControlChannel.h"

#include "platform/Error.h"
#include "platform/Wipe.h"

namespace velmora {

ControlChannel::ControlChannel(Stream& stream, std::chrono::milliseconds idle, const Trace& trace)
    : m_stream(stream), m_idle(idle), m_trace(trace)
{
}

void ControlChannel::Send(const std::string& command)
{
    if (m_trace)
        m_trace("> " + (command.rfind("PASS ", 0) == 0 ? std::string("PASS ****") : command));
    std::string line = command + "\r\n";
    const WipeOnExit wipe(line); // it may carry the password
    Deadline deadline(m_idle);
    m_stream.WriteAll(line.data(), line.size(), deadline);
}

FtpReply ControlChannel::Read(std::chrono::milliseconds limit)
{
    // The whole reply must arrive within the limit: a server that sends a byte now and then
    // would otherwise hold the client for ever.
    const Deadline deadline(limit);
    char buffer[16384];
    while (true) {
        ReplyParse parse = ParseReply(m_in);
        switch (parse.status) {
        case ReplyStatus::Complete:
            m_in.erase(0, parse.consumed);
            if (m_trace)
                for (const std::string& line : parse.reply.lines)
                    m_trace("< " + line);
            // The server is closing the connection, whatever the command was; also where a
            // refusal would otherwise be let pass (FEAT, OPTS).
            if (parse.reply.code == 421)
                throw Error(m_stream.Name() + ": サーバーが接続を終えました: " + parse.reply.LastLine());
            return std::move(parse.reply);
        case ReplyStatus::Malformed:
            throw Error(m_stream.Name() + ": サーバーの応答が FTP の応答ではありません: \"" + parse.badLine + "\"");
        case ReplyStatus::TooLong:
            throw Error(m_stream.Name() + ": サーバーの応答が長すぎます");
        case ReplyStatus::Incomplete:
            break;
        }
        Deadline wait = deadline; // ReadSome moves its own deadline on with each byte, not the reply's
        const std::size_t n = m_stream.ReadSome(buffer, sizeof buffer, wait);
        if (n == 0)
            throw Error(m_stream.Name() + ": サーバーが接続を閉じました");
        m_in.append(buffer, n);
    }
}

bool ControlChannel::HasUnreadInput()
{
    if (!m_in.empty() || m_stream.Pending() > 0)
        return true;
    return m_stream.HasUnreadBytes();
}

} // namespace velmora

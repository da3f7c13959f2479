#pragma once

#include "net/Stream.h"
#include "net/ftp/FtpReply.h"

#include <chrono>
#include <functional>
#include <string>

namespace velmora {

// The command side of an FTP session: sends one command line, reads one reply. The only reader
// of replies, so bytes that arrive early stay buffered for the next reply.
class ControlChannel {
public:
    using Trace = std::function<void(const std::string& line)>;

    ControlChannel(Stream& stream, std::chrono::milliseconds idle, const Trace& trace);

    void Send(const std::string& command);
    FtpReply Read() { return Read(m_idle); }
    // With a limit of its own, e.g. a short look for the server's reason after a failure.
    FtpReply Read(std::chrono::milliseconds limit);
    FtpReply Command(const std::string& command)
    {
        Send(command);
        return Read();
    }
    // True when bytes past the last reply are already here (before TLS starts, an attack).
    bool HasUnreadInput();

private:
    Stream& m_stream;
    std::chrono::milliseconds m_idle;
    const Trace& m_trace;
    std::string m_in;
};

} // namespace velmora

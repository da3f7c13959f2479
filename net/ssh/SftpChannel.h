#pragma once

#include "net/Deadline.h"
#include "net/ssh/SftpWire.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct ssh_channel_struct;

namespace velmora {

class SshSession;

// SFTP version 3 spoken over one SSH channel: whole packets out, whole replies in. Every wait
// obeys the deadline it is given. Data the server takes and whole replies extend it; the bytes of
// a reply do not, so a server sending a reply a byte at a time cannot stretch the wait for it.
// What the server writes to the channel's standard error is read and dropped as it arrives.
class SftpChannel {
public:
    SftpChannel(SshSession& session, ssh_channel_struct* channel);
    ~SftpChannel();
    SftpChannel(const SftpChannel&) = delete;
    SftpChannel& operator=(const SftpChannel&) = delete;

    // INIT and VERSION, within `deadline` as it is (never extended).
    void Start(const Deadline& deadline);
    // Whether the server's VERSION named the extension (after Start).
    bool Offers(const std::string& extension) const;

    std::uint32_t NextId() { return m_nextId++; }
    // Sends bytes (one or more whole packets), waiting for the server's window as needed.
    void Send(const char* data, std::size_t size, Deadline& deadline);
    void Send(const std::string& packet, Deadline& deadline) { Send(packet.data(), packet.size(), deadline); }
    // The next reply, waiting for it; or nullopt right away when `wait` is false and no whole
    // reply has arrived yet.
    std::optional<sftp::Reply> Receive(Deadline& deadline, bool wait = true);
    // Sends a request and reads its reply.
    sftp::Reply Call(const std::string& packet, std::uint32_t id, Deadline& deadline);

    // Closes the channel (end of file, then close), waiting only until `deadline` to hand that to
    // the connection; false when it could not.
    bool Close(const Deadline& deadline);

    // Whether this session may still be used for further requests (false after a lost
    // connection or a reply we could not make sense of).
    bool Sound() const { return m_sound; }

private:
    // Moves whatever has arrived into the buffer; waits up to the deadline when `wait`.
    bool Fill(Deadline& deadline, bool wait);
    [[noreturn]] void Broken(const std::string& why);

    SshSession& m_session;
    ssh_channel_struct* m_channel;
    std::string m_in;
    std::size_t m_inPos = 0;
    std::uint32_t m_nextId = 1;
    bool m_sound = true;
    std::vector<std::string> m_extensions;
};

} // namespace velmora

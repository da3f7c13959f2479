#pragma once

#include "net/Deadline.h"
#include "net/Socket.h"

#include <cstdint>
#include <string>

namespace velmora {

// Resolves `host` (IPv4 and IPv6) and connects to the first address that answers, all within
// the deadline. The name lookup runs on a helper thread so that the waker and the deadline also
// end a lookup that hangs. Throws Error naming the host and the cause; Aborted when woken.
Fd ConnectTcp(const std::string& host, std::uint16_t port, const Deadline& deadline, const Waker& waker);

// Connects to one known address (data connections).
Fd ConnectAddress(const SockAddr& address, const Deadline& deadline, const Waker& waker);

// "host:port", or "[v6]:port" for messages.
std::string HostPortText(const std::string& host, std::uint16_t port);

} // namespace velmora

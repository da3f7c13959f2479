// The socket address helpers every platform shares.
#include "net/Socket.h"

#include <cstdint>
#include <cstring>

namespace velmora {

std::string SockAddr::Address() const
{
    // Large enough for either family, and zeroed, so a failed conversion gives an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    if (Family() == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    } else {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    }
    return text;
}

// Ports are stored in network byte order: 21 is held as the bytes 0x00 0x15 and comes back as 21.
unsigned SockAddr::Port() const
{
    if (Family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
}

// The value is cut to 16 bits, so 65557 would be stored as 21.
void SockAddr::SetPort(unsigned port)
{
    if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(static_cast<std::uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in*>(&storage)->sin_port = htons(static_cast<std::uint16_t>(port));
}

// Leaves the port out, since a server's data connection comes from another port than its control
// connection.
bool SockAddr::SameHost(const SockAddr& other) const
{
    // An IPv4 address and its IPv4-mapped IPv6 form count as different hosts.
    if (Family() != other.Family())
        return false;
    if (Family() == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(&other.storage)->sin6_addr, 16) == 0;
    return reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(&other.storage)->sin_addr.s_addr;
}

} // namespace velmora

#pragma once

#include <cstdint>
#include <string>

namespace velmora {

struct HostPort {
    std::string host; // name or address literal, without brackets
    std::uint16_t port = 21;
};

// The account's host value: "host", "host:port", "[v6-address]:port", "[v6-address]", or a bare
// IPv6 literal ("::1", which means port `defaultPort`). Throws Error on an empty host or a bad port.
HostPort ParseHostPort(const std::string& value, std::uint16_t defaultPort = 21);

} // namespace velmora

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The port of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" reply line. The address in it
// is read but not returned: data connections go to the control connection's peer, so a server
// cannot point our data at another host.
std::optional<std::uint16_t> ParsePasvPort(std::string_view replyLine);

// The port of a "229 Entering Extended Passive Mode (|||port|)" reply line.
std::optional<std::uint16_t> ParseEpsvPort(std::string_view replyLine);

// The argument of "PORT" for an IPv4 address in dotted form: "h1,h2,h3,h4,p1,p2".
std::string FormatPortArgument(std::string_view ipv4, std::uint16_t port);

// The argument of "EPRT": "|1|addr|port|" or "|2|addr|port|".
std::string FormatEprtArgument(std::string_view address, bool ipv6, std::uint16_t port);

} // namespace velmora

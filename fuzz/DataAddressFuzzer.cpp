// The passive-mode replies tell the client where to open its data connection. Whatever a server
// puts in a "227" or "229" line, the parsers give a usable port or nothing (never port 0), and
// the forms the client and well-behaved servers write come back as the port they name.
//
// Input: two bytes of a port, then a reply line.

#include "fuzz/FuzzCheck.h"
#include "net/ftp/DataAddress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    if (size < 2)
        return 0;
    const auto port = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    const std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);

    if (const auto pasv = ParsePasvPort(line))
        FUZZ_CHECK(*pasv != 0);
    if (const auto epsv = ParseEpsvPort(line))
        FUZZ_CHECK(*epsv != 0);

    if (port != 0) {
        const std::string pasv = "227 Entering Passive Mode (" + FormatPortArgument("10.0.0.7", port) + ").";
        FUZZ_CHECK(ParsePasvPort(pasv) == port);
        const std::string bare = "227 =" + FormatPortArgument("192.168.100.200", port);
        FUZZ_CHECK(ParsePasvPort(bare) == port);
        const std::string epsv = "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)";
        FUZZ_CHECK(ParseEpsvPort(epsv) == port);
    }
    return 0;
}

/*
 * Checks the text forms in which FTP passes addresses and ports: the server's passive replies, the
 * arguments the client sends for active mode, and the host value with an optional port. The reply
 * parsers answer a bad line with an empty optional, while ParseHostPort() throws.
 */
#include "net/ftp/DataAddress.h"
#include "net/HostPort.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// An empty `port` means that the line must be refused.
struct PortCase {
    const char* line;
    std::optional<std::uint16_t> port;
};

TEST(ParsePasvPort, Table)
{
    // The port is the fifth number times 256 plus the sixth: 4,1 gives 4 * 256 + 1 = 1025. Each
    // number must fit a byte, so 256 and 1000 spoil the line, even where the 256 belongs to the
    // address.
    const PortCase cases[] = {
        {"227 Entering Passive Mode (127,0,0,1,179,144).", 179 * 256 + 144},
        {"227 Entering Passive Mode (10,9,8,7,0,21)", 21},
        {"227 =127,0,0,1,4,1", 1025}, // no parentheses
        {"227 Entering Passive Mode 1,2,3,4,5,6", 1286},
        {"227 Entering Passive Mode (1,2,3,4,0,0)", std::nullopt}, // port 0
        {"227 Entering Passive Mode (1,2,3,4,5)", std::nullopt},
        {"227 Entering Passive Mode (1,2,3,256,5,6)", std::nullopt},
        {"227 Entering Passive Mode (1,2,3,4,5,1000)", std::nullopt},
        {"227 Entering Passive Mode", std::nullopt},
        {"227", std::nullopt},
        {"", std::nullopt},
    };
    for (const PortCase& c : cases)
        EXPECT_EQ(ParsePasvPort(c.line), c.port) << c.line;
}

TEST(ParseEpsvPort, Table)
{
    // The delimiter may be another character than |, but not a digit: (111801) would otherwise
    // read as port 80 between delimiters 1.
    const PortCase cases[] = {
        {"229 Entering Extended Passive Mode (|||47459|)", 47459},
        {"229 Entering Extended Passive Mode (!!!21!)", 21},
        {"229 Entering Extended Passive Mode (|||65535|)", 65535},
        {"229 Entering Extended Passive Mode (|||65536|)", std::nullopt},
        {"229 Entering Extended Passive Mode (|||0|)", std::nullopt},
        {"229 Entering Extended Passive Mode (||1.2.3.4|80|)", std::nullopt}, // no address allowed
        {"229 Entering Extended Passive Mode (|||80)", std::nullopt},
        {"229 Entering Extended Passive Mode (|||80|", std::nullopt},
        {"229 Entering Extended Passive Mode (111801)", std::nullopt},
        {"229 Entering Extended Passive Mode (|||123456|)", std::nullopt},
        {"229 (", std::nullopt},
    };
    for (const PortCase& c : cases)
        EXPECT_EQ(ParseEpsvPort(c.line), c.port) << c.line;
}

TEST(DataAddress, FormatsPortAndEprt)
{
    // 47459 is 185 * 256 + 99.
    EXPECT_EQ(FormatPortArgument("127.0.0.1", 47459), "127,0,0,1,185,99");
    EXPECT_EQ(FormatEprtArgument("::1", true, 2121), "|2|::1|2121|");
    EXPECT_EQ(FormatEprtArgument("10.0.0.1", false, 21), "|1|10.0.0.1|21|");
}

struct HostCase {
    const char* value;
    const char* host;
    std::uint16_t port;
};

TEST(ParseHostPort, Table)
{
    // Without a port the value gets 21, and brackets are needed only to add a port to an IPv6
    // literal.
    const HostCase cases[] = {
        {"ftp.example.com", "ftp.example.com", 21},
        {"ftp.example.com:2121", "ftp.example.com", 2121},
        {"127.0.0.1:65535", "127.0.0.1", 65535},
        {"[::1]:2121", "::1", 2121},
        {"[::1]", "::1", 21},
        {"::1", "::1", 21},
        {"fe80::1:2", "fe80::1:2", 21}, // a bare literal's last group is not a port
    };
    for (const HostCase& c : cases) {
        const HostPort hp = ParseHostPort(c.value);
        EXPECT_EQ(hp.host, c.host) << c.value;
        EXPECT_EQ(hp.port, c.port) << c.value;
    }
}

TEST(ParseHostPort, RefusesBadValues)
{
    // A bad port is an error and does not fall back to 21; blanks and line breaks in the host are
    // refused as well.
    for (const char* bad :
         {"", ":21", "host:", "host:0", "host:65536", "host:21x", "[::1", "[::1]x", "[]:21", "a b", "host\r\n:21"})
        EXPECT_THROW(ParseHostPort(bad), Error) << bad;
}

} // namespace
} // namespace velmora

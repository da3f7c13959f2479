/*
 * Splits a host value into host and port, choosing the form by brackets and the number of colons.
 * Exactly one colon means host:port, while several without brackets mean a bare IPv6 literal.
 * Whatever the form, an empty host or one with spaces or control characters is refused.
 */
#include "net/HostPort.h"

#include "platform/Error.h"

#include <algorithm>

namespace velmora {

namespace {

std::uint16_t ParsePort(const std::string& text, const std::string& value)
{
    unsigned port = 0;
    // Five digits at most keep port within 99999, so it cannot overflow before the range check.
    bool ok = !text.empty() && text.size() <= 5;
    for (char c : text) {
        ok = ok && c >= '0' && c <= '9';
        if (ok)
            port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (!ok || port == 0 || port > 65535)
        throw Error("ホスト \"" + value + "\" のポート番号が正しくありません");
    return static_cast<std::uint16_t>(port);
}

bool HasSpaceOrControl(const std::string& s)
{
    // The unsigned cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative.
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

} // namespace

HostPort ParseHostPort(const std::string& value, std::uint16_t defaultPort)
{
    HostPort hp;
    hp.port = defaultPort;
    if (!value.empty() && value.front() == '[') {
        const std::size_t close = value.find(']');
        if (close == std::string::npos)
            throw Error("ホスト \"" + value + "\" の ] がありません");
        hp.host = value.substr(1, close - 1);
        const std::string rest = value.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                throw Error("ホスト \"" + value + "\" の書式が正しくありません");
            hp.port = ParsePort(rest.substr(1), value);
        }
    } else if (std::count(value.begin(), value.end(), ':') == 1) {
        // "host:2121" gives "host" and 2121; "host:" fails on its empty port.
        const std::size_t colon = value.find(':');
        hp.host = value.substr(0, colon);
        hp.port = ParsePort(value.substr(colon + 1), value);
    } else {
        hp.host = value; // a name, an IPv4 address, or a bare IPv6 literal
    }
    if (hp.host.empty())
        throw Error("ホストが設定されていません");
    if (HasSpaceOrControl(hp.host))
        throw Error("ホスト \"" + value + "\" に使えない文字があります");
    return hp;
}

} // namespace velmora

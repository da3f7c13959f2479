#pragma once

#include "accounts/AccountStore.h"

#include <string>
#include <string_view>

namespace velmora {

// How an account reaches its server. The file stores it in two flags: "SFTP" (FTP with explicit
// TLS, its meaning since the first version) and "SSH", which wins over it.
enum class Protocol { Ftp, Ftps, Sftp };

inline Protocol ProtocolOf(const ServerAccount& account)
{
    if (account.ssh)
        return Protocol::Sftp;
    return account.secure ? Protocol::Ftps : Protocol::Ftp;
}

inline void SetProtocol(ServerAccount& account, Protocol protocol)
{
    account.ssh = protocol == Protocol::Sftp;
    account.secure = protocol == Protocol::Ftps;
}

inline const char* ProtocolName(Protocol protocol)
{
    switch (protocol) {
    case Protocol::Ftps:
        return "FTPS";
    case Protocol::Sftp:
        return "SFTP";
    default:
        return "FTP";
    }
}

// The form OpenSSH prints a host key fingerprint in, as "HostKey" stores it: "SHA256:" and the
// 43 characters of the unpadded Base64 of a SHA-256.
inline bool IsHostKeyFingerprint(const std::string& text)
{
    constexpr std::string_view prefix = "SHA256:";
    if (text.size() != prefix.size() + 43 || text.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < text.size(); ++i) {
        const char c = text[i];
        const bool base64 =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!base64)
            return false;
    }
    // The last character carries the hash's last 4 bits and 2 zero bits.
    return std::string_view("AEIMQUYcgkosw048").find(text.back()) != std::string_view::npos;
}

} // namespace velmora

#pragma once

// The system's socket declarations: Winsock on Windows, the BSD headers elsewhere, and the few
// spellings that differ between them.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace velmora {

#ifdef _WIN32
// Winsock never raises a signal when the peer has gone, and every socket here is non-blocking.
inline constexpr int kSendFlags = 0;
inline constexpr int kNoWaitSendFlags = 0;
inline constexpr int kPeekNoWaitFlags = MSG_PEEK;
#else
inline constexpr int kSendFlags = MSG_NOSIGNAL;
inline constexpr int kNoWaitSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;
inline constexpr int kPeekNoWaitFlags = MSG_PEEK | MSG_DONTWAIT;
#endif

} // namespace velmora

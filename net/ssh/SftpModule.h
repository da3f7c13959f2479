#pragma once

namespace velmora {

class SftpTransport;

// The SFTP module's file and the one function it shows: a new SFTP client, owned by the caller.
inline constexpr char kSftpModuleFile[] = "velmora-sftp.so";
inline constexpr char kSftpModuleFactory[] = "velmora_make_sftp_transport";
using MakeSftpTransport = SftpTransport* (*)();

} // namespace velmora

// The SFTP client linked into the program, for builds without modules (the static Windows build).
#include "app/upload/SftpLoader.h"

#include "net/ssh/SftpClient.h"

namespace velmora {

std::unique_ptr<SftpTransport> LoadSftpTransport() { return std::make_unique<SftpClient>(); }

} // namespace velmora

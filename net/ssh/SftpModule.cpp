/*
 * Exports an unmangled factory, so a loader can find it by name.
 */
#include "net/ssh/SftpModule.h"

#include "net/ssh/SftpClient.h"

extern "C" __attribute__((visibility("default"))) velmora::SftpTransport* velmora_make_sftp_transport()
{
    return new velmora::SftpClient();
}

// Uploads files over SFTP with Velmora's client, as one drop would: connect, change to the
// folder, store each file, disconnect. For bench/sftp_bench.sh until `velmora upload` speaks SFTP.
//
//   sftp_upload HOST USER KEYFILE HOSTKEY DIR FILE...
#include "net/ssh/SftpClient.h"
#include "platform/Error.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s HOST USER KEYFILE HOSTKEY DIR FILE...\n", argv[0]);
        return 2;
    }
    velmora::SftpClient client;
    client.SetHost(argv[1]);
    client.SetUser(argv[2]);
    client.SetKeyFile(argv[3]);
    client.SetHostKey(argv[4]);
    try {
        client.Connect();
        client.ChangeDir(argv[5]);
        for (int i = 6; i < argc; ++i)
            client.Put(argv[i]);
        client.Disconnect();
    } catch (const velmora::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

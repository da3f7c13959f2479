#pragma once

#include "app/core/UploadQueue.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora {

class FtpClient;
class AccountInEffect;

// The door's one FTP client and the worker that runs its drops: each drop is an UploadJob over
// the client, in the order the drops arrived.
class UploadService {
public:
    UploadService(const AccountInEffect& account, UploadQueue::Events events);
    ~UploadService();

    UploadService(const UploadService&) = delete;
    UploadService& operator=(const UploadService&) = delete;

    void Enqueue(std::vector<std::string> paths);

    // Disconnects the client (a running upload ends at once), forgets waiting drops, joins.
    void Stop();

    // Whether the client's control connection is open; safe from any thread.
    bool IsConnected() const;

    FtpClient& client();

private:
    const AccountInEffect& m_account;
    std::unique_ptr<FtpClient> m_client;
    std::unique_ptr<UploadQueue> m_queue;
};

} // namespace velmora

#pragma once

#include "app/upload/UploadQueue.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora {

class Transports;
class AccountInEffect;

// The door's clients (one per protocol) and the worker that runs its drops: each drop is an
// UploadJob over them, in the order the drops arrived.
class UploadService {
public:
    UploadService(const AccountInEffect& account, UploadQueue::Events events);
    ~UploadService();

    UploadService(const UploadService&) = delete;
    UploadService& operator=(const UploadService&) = delete;

    void Enqueue(std::vector<std::string> paths);

    // Disconnects the client (a running upload ends at once), forgets waiting drops, joins.
    void Stop();

    // Whether a connection to a server is open; safe from any thread.
    bool IsConnected() const;

    Transports& clients();

private:
    const AccountInEffect& m_account;
    std::unique_ptr<Transports> m_clients;
    UploadJob::Status m_status;
    std::unique_ptr<UploadQueue> m_queue;
};

} // namespace velmora

/*
 * Ties one FtpClient to an UploadQueue, whose callback runs a short-lived UploadJob for each drop.
 * The client is created before the queue, because the callbacks use it. Stop ends the queue first
 * and then disconnects; the destructor calls it too, so it can run twice.
 */
#include "app/core/UploadService.h"

#include "app/core/UploadJob.h"
#include "app/core/AccountInEffect.h"
#include "net/FtpClient.h"

namespace velmora {

UploadService::UploadService(const AccountInEffect& account, UploadQueue::Events events)
    : m_account(account), m_client(std::make_unique<FtpClient>())
{
    // Both callbacks capture this, so the queue must not outlive the service.
    m_queue = std::make_unique<UploadQueue>(
        [this](const std::vector<std::string>& paths, const UploadJob::Progress& progress,
               const UploadJob::ConnectedChanged& connectedChanged) {
            UploadJob job(*m_client, m_account);
            return job.Run(paths, progress, connectedChanged);
        },
        [this] { m_client->Disconnect(); }, std::move(events));
}

UploadService::~UploadService() { Stop(); }

void UploadService::Enqueue(std::vector<std::string> paths) { m_queue->Enqueue(std::move(paths)); }

void UploadService::Stop()
{
    m_queue->Stop();
    m_client->Disconnect();
}

bool UploadService::IsConnected() const { return m_client->Connected(); }

FtpClient& UploadService::client() { return *m_client; }

} // namespace velmora

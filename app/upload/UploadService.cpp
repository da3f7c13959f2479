/*
 * Joins the upload queue to the protocol clients: each drop the queue's worker takes becomes a
 * fresh UploadJob over the shared clients, and the queue's abort disconnects those same clients.
 */
#include "app/upload/UploadService.h"

#include "app/history/History.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"

namespace velmora {

// The status callback is copied here because the body moves events into the queue.
UploadService::UploadService(const AccountInEffect& account, UploadQueue::Events events)
    : m_account(account), m_clients(std::make_unique<Transports>()), m_status(events.status)
{
    m_queue = std::make_unique<UploadQueue>(
        [this](const std::vector<std::string>& paths, const UploadJob::Progress& progress,
               const UploadJob::ConnectedChanged& connectedChanged) {
            UploadJob job(*m_clients, m_account);
            job.SetStatus(m_status);
            job.SetHistory(HistoryPath());
            return job.Run(paths, progress, connectedChanged);
        },
        [this] { m_clients->Disconnect(); }, std::move(events));
}

UploadService::~UploadService() { Stop(); }

void UploadService::Enqueue(std::vector<std::string> paths) { m_queue->Enqueue(std::move(paths)); }

void UploadService::Stop()
{
    // Once the queue has joined its worker, no job uses the clients any more.
    m_queue->Stop();
    m_clients->Disconnect();
}

bool UploadService::IsConnected() const { return m_clients->Connected(); }

Transports& UploadService::clients() { return *m_clients; }

} // namespace velmora

#include "app/upload/UploadQueue.h"

#include <chrono>
#include <exception>

namespace velmora {

UploadQueue::UploadQueue(Runner runner, Abort abort, Events events)
    : m_runner(std::move(runner)), m_abort(std::move(abort)), m_events(std::move(events))
{
}

UploadQueue::~UploadQueue() { Stop(); }

void UploadQueue::Enqueue(std::vector<std::string> paths)
{
    std::lock_guard lock(m_mutex);
    m_waiting.push_back(std::move(paths));
    if (!m_worker.joinable())
        m_worker = std::thread(&UploadQueue::Work, this);
    m_wake.notify_all();
}

bool UploadQueue::Busy() const
{
    std::lock_guard lock(m_mutex);
    return m_running || !m_waiting.empty();
}

void UploadQueue::Stop()
{
    std::unique_lock lock(m_mutex);
    if (!m_worker.joinable())
        return;
    m_stopping = true;
    m_waiting.clear();
    m_wake.notify_all();
    // The runner may be just about to connect when the first abort arrives, so abort again until
    // it has returned; each abort only closes a connection.
    while (m_running) {
        lock.unlock();
        if (m_abort)
            m_abort();
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return !m_running; });
    }
    lock.unlock();
    m_worker.join();
    lock.lock();
    m_worker = std::thread();
    m_stopping = false;
}

void UploadQueue::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        std::vector<std::string> paths = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_running = true;
        lock.unlock();

        if (m_events.started)
            m_events.started();
        UploadResult result;
        try {
            result = m_runner(paths, m_events.progress, m_events.connectedChanged);
        } catch (const std::exception& e) {
            // The job reports failures in its result; anything that escapes still ends this drop
            // only, never the worker.
            result = UploadResult{};
            result.message = e.what();
        } catch (...) {
            result = UploadResult{};
            result.message = "アップロード中に不明なエラーが起きました";
        }
        result.dropped = paths; // whoever made files for this drop knows when it is over
        if (m_events.finished)
            m_events.finished(result);

        lock.lock();
        m_running = false;
        m_wake.notify_all();
    }
}

} // namespace velmora

#pragma once

#include "app/upload/UploadJob.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

// Runs drops one after another on a single worker thread, so the window that feeds it never waits
// on the network. A drop that arrives while another runs waits its turn; it never opens a second
// connection nor touches the running one.
//
// Every event is called on the worker thread; a window posts them to its own thread.
class UploadQueue {
public:
    using Runner =
        std::function<UploadResult(const std::vector<std::string>& paths, const UploadJob::Progress& progress,
                                   const UploadJob::ConnectedChanged& connectedChanged)>;
    // Ends a running upload from another thread (closes its connection); harmless when idle.
    using Abort = std::function<void()>;

    struct Events {
        std::function<void()> started; // a drop leaves the queue and starts
        UploadJob::Progress progress;
        UploadJob::ConnectedChanged connectedChanged;
        std::function<void(const UploadResult&)> finished; // the result names its drop (`dropped`)
        UploadJob::Status status; // a line while the upload waits (to connect again); empty: over
    };

    UploadQueue(Runner runner, Abort abort, Events events);
    ~UploadQueue();

    UploadQueue(const UploadQueue&) = delete;
    UploadQueue& operator=(const UploadQueue&) = delete;

    void Enqueue(std::vector<std::string> paths);

    // Forgets the waiting drops, ends the running one at once and joins the worker. The queue can
    // be used again afterwards.
    void Stop();

    // True from Enqueue until the last waiting drop has finished.
    bool Busy() const;

private:
    void Work();

    Runner m_runner;
    Abort m_abort;
    Events m_events;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<std::string>> m_waiting;
    bool m_running = false; // a drop is in the runner
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace velmora

// The door's end of the hand-off on Windows: overlapped named-pipe instances served by one thread.
#include "app/handoff/DoorHandOff.h"

#include "platform/Error.h"
#include "platform/LocalSocket.h"
#include "platform/WideText.h"

#include <algorithm>
#include <windows.h>

namespace velmora {
namespace {

constexpr ULONGLONG kServeTimeoutMs = 5000;
constexpr int kAnswerTimeoutMs = 1000;
// WaitForMultipleObjects takes 64 handles: the stop event, the waiting instance and the clients.
constexpr std::size_t kMaxClients = MAXIMUM_WAIT_OBJECTS - 2;
// After a failure to make the next waiting instance, the time until the next try.
constexpr DWORD kRetryMs = 1000;

} // namespace

// One instance of the pipe with its one overlapped call (a connect while waiting, then reads).
struct DoorHandOffServer::Instance {
    PipeHandle pipe;
    HANDLE event = nullptr;
    OVERLAPPED ov{};
    bool pending = false;
    std::string bytes;
    ULONGLONG deadline = 0;
    char chunk[8192];

    explicit Instance(PipeHandle p) : pipe(std::move(p)), event(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        if (event == nullptr)
            throw Error("ドアの受け口を用意できません: " + SystemErrorText(::GetLastError()));
    }
    ~Instance()
    {
        // The system writes into ov and chunk until the call has ended.
        if (pending) {
            ::CancelIoEx(pipe.Get(), &ov);
            DWORD n = 0;
            ::GetOverlappedResult(pipe.Get(), &ov, &n, TRUE);
        }
        ::CloseHandle(event);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void Prepare()
    {
        ov = OVERLAPPED{};
        ov.hEvent = event;
        ::ResetEvent(event);
    }

    // Starts waiting for a client; false when that failed. A client that came first sets the event.
    bool Listen()
    {
        Prepare();
        if (::ConnectNamedPipe(pipe.Get(), &ov)) {
            ::SetEvent(event);
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_PENDING) {
            pending = true;
            return true;
        }
        if (error == ERROR_PIPE_CONNECTED) {
            ::SetEvent(event);
            return true;
        }
        return false;
    }

    // The connect has ended: true when a client is there.
    bool Connected()
    {
        DWORD n = 0;
        const bool was = pending;
        pending = false;
        return !was || ::GetOverlappedResult(pipe.Get(), &ov, &n, FALSE) != 0;
    }

    enum class ReadState { Pending, Whole, TooLong, Gone };

    // Reads what is there; Pending leaves a read waiting on the event.
    ReadState Read()
    {
        for (;;) {
            if (pending) {
                DWORD n = 0;
                const BOOL ok = ::GetOverlappedResult(pipe.Get(), &ov, &n, FALSE);
                const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
                if (!ok && error == ERROR_IO_INCOMPLETE)
                    return ReadState::Pending;
                pending = false;
                if (!ok && error != ERROR_MORE_DATA)
                    return ReadState::Gone;
                bytes.append(chunk, n);
                if (bytes.size() > kMaxOpenMessageBytes)
                    return ReadState::TooLong;
                if (ok)
                    return ReadState::Whole;
            }
            Prepare();
            const BOOL ok = ::ReadFile(pipe.Get(), chunk, sizeof chunk, nullptr, &ov);
            const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
            if (!ok && error != ERROR_IO_PENDING && error != ERROR_MORE_DATA)
                return ReadState::Gone;
            // Finished at once or not: the result is taken above.
            pending = true;
        }
    }
};

DoorHandOffServer::DoorHandOffServer(std::string pipeName, Opened opened, Log log)
    : m_pipeName(std::move(pipeName)), m_opened(std::move(opened)), m_log(std::move(log))
{
    m_listening = std::make_unique<Instance>(CreatePipeInstance(m_pipeName, true));
    m_stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_stopEvent == nullptr)
        throw Error("ドアの受け口を用意できません: " + SystemErrorText(::GetLastError()));
    m_thread = std::thread([this] { Run(); });
}

DoorHandOffServer::~DoorHandOffServer()
{
    Stop();
    if (m_stopEvent != nullptr)
        ::CloseHandle(m_stopEvent);
}

void DoorHandOffServer::Stop()
{
    if (!m_thread.joinable())
        return;
    ::SetEvent(m_stopEvent);
    m_thread.join();
    // The waiting instance too: from now on a sender finds no door.
    m_listening.reset();
}

void DoorHandOffServer::Run()
{
    // Waiting starts here: a thread's overlapped calls end with the thread, and the one that made
    // this object may end first.
    if (!m_listening->Listen()) {
        m_log(m_pipeName + " で待てません: " + SystemErrorText(::GetLastError()));
        m_listening.reset();
    }
    std::vector<std::unique_ptr<Instance>> clients;
    // A whole message: the answer, then the files passed on when the answer reached the sender.
    const auto answer = [this](Instance& client) {
        OpenMessage message = ParseOpenMessage(client.bytes);
        if (!message.ok) {
            m_log("ファイルの受け渡しを拒否しました: " + message.refusal);
            WriteMessage(client.pipe, kOpenRefused, kAnswerTimeoutMs);
            return;
        }
        // The answer first: a sender that is no longer waiting has closed its end and reported a
        // failure, and its files must not be sent after all.
        if (!WriteMessage(client.pipe, kOpenOk, kAnswerTimeoutMs)) {
            m_log("ファイルの受け渡しを取りやめました: 送り手が答えを待つのをやめていました");
            return;
        }
        if (!message.paths.empty())
            m_opened(std::move(message.paths));
    };
    // True when the client is done with (answered, refused or gone).
    const auto serve = [&](Instance& client) {
        switch (client.Read()) {
        case Instance::ReadState::Pending:
            if (::GetTickCount64() < client.deadline)
                return false;
            m_log("ファイルの受け渡しを拒否しました: メッセージが長すぎるか、終わりませんでした");
            WriteMessage(client.pipe, kOpenRefused, kAnswerTimeoutMs);
            return true;
        case Instance::ReadState::Whole:
            answer(client);
            return true;
        case Instance::ReadState::TooLong:
            m_log("ファイルの受け渡しを拒否しました: メッセージが長すぎるか、終わりませんでした");
            WriteMessage(client.pipe, kOpenRefused, kAnswerTimeoutMs);
            return true;
        case Instance::ReadState::Gone:
            m_log("ファイルの受け渡しを拒否しました: 接続が切れました");
            return true;
        }
        return true;
    };
    for (;;) {
        std::vector<HANDLE> events{m_stopEvent};
        if (m_listening)
            events.push_back(m_listening->event);
        ULONGLONG next = ~0ULL;
        for (const auto& client : clients) {
            events.push_back(client->event);
            next = std::min(next, client->deadline);
        }
        DWORD timeoutMs = INFINITE;
        const ULONGLONG now = ::GetTickCount64();
        if (!clients.empty())
            timeoutMs = next <= now ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(next - now, kServeTimeoutMs));
        if (!m_listening)
            timeoutMs = std::min(timeoutMs, kRetryMs);
        const DWORD woken =
            ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, timeoutMs);
        if (woken == WAIT_OBJECT_0)
            return; // the clients still being read are closed unanswered
        if (woken == WAIT_FAILED) {
            m_log("ドアの受け口が止まりました: " + SystemErrorText(::GetLastError()));
            return;
        }
        // Every client is looked at: one that finished, one past its time.
        std::vector<std::unique_ptr<Instance>> open;
        for (auto& client : clients) {
            if (!serve(*client))
                open.push_back(std::move(client));
        }
        clients = std::move(open);

        if (m_listening && ::WaitForSingleObject(m_listening->event, 0) == WAIT_OBJECT_0) {
            std::unique_ptr<Instance> client = std::move(m_listening);
            // The next instance before this one can end: while none exists a sender would find no
            // door and start a second one.
            Listen();
            if (!client->Connected()) {
                m_log("接続を受けられませんでした: " + SystemErrorText(::GetLastError()));
            } else if (!PeerIsThisUser(client->pipe)) {
                // Nothing of it is read: another user's process has no say over this door.
                m_log("別のユーザーからの接続を拒否しました");
            } else {
                if (clients.size() >= kMaxClients) {
                    // The oldest has had the longest to finish; handles are not without end.
                    m_log("ファイルの受け渡しを拒否しました: 同時の接続が多すぎます");
                    clients.erase(clients.begin());
                }
                client->deadline = ::GetTickCount64() + kServeTimeoutMs;
                if (!serve(*client))
                    clients.push_back(std::move(client));
            }
        }
        if (!m_listening)
            Listen();
    }
}

void DoorHandOffServer::Listen()
{
    try {
        auto next = std::make_unique<Instance>(CreatePipeInstance(m_pipeName, false));
        if (next->Listen())
            m_listening = std::move(next);
        else
            m_log(m_pipeName + " で待てません: " + SystemErrorText(::GetLastError()));
    } catch (const Error& e) {
        m_log(e.what());
    }
}

} // namespace velmora

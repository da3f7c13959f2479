#include "app/handoff/DoorHandOff.h"

#include "platform/Error.h"
#include "platform/LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {
namespace {

constexpr int kServeTimeoutMs = 5000;
constexpr std::size_t kMaxClients = 64;
constexpr int kAnswerTimeoutMs = 10000;
constexpr std::string_view kOk = kOpenOk;
constexpr std::string_view kRefused = kOpenRefused;

} // namespace

HandOffResult SendToDoor(const std::string& socketPath, const std::vector<std::string>& paths)
{
    HandOffResult result;
    const std::string message = EncodeOpenMessage(paths);
    LocalConnection connection = ConnectLocal(socketPath);
    if (connection.outcome == ConnectOutcome::NoListener) {
        result.outcome = HandOffOutcome::NoDoor;
        return result;
    }
    if (connection.outcome != ConnectOutcome::Connected) {
        result.errorText = connection.errorText;
        return result;
    }
    const int fd = connection.fd.Get();
    std::string answer;
    const bool sent = SendAll(fd, message, kAnswerTimeoutMs) && ::shutdown(fd, SHUT_WR) == 0;
    if (sent && !ReceiveAll(fd, answer, 64, kAnswerTimeoutMs)) {
        // Giving up. Shutting the receiving side makes every later answer of the door fail (a local
        // stream socket on Linux: its send sees the shutdown under the same lock that queues the
        // answer), so the door acts only on what it answered before this, and that is read here.
        ::shutdown(fd, SHUT_RD);
        ReceiveAll(fd, answer, 64, 0);
    }
    if (answer == kOk) {
        result.outcome = HandOffOutcome::Delivered;
        return result;
    }
    if (answer == kRefused)
        result.errorText = "起動中のドアがファイルの受け取りを拒否しました (" + socketPath + ")";
    else
        result.errorText = "起動中のドアがファイルを受け取りませんでした (" + socketPath + ")";
    return result;
}

// A connection being read by the server's thread.
struct DoorHandOffServer::Client {
    Fd fd;
    std::string bytes;
    std::chrono::steady_clock::time_point deadline;
};

DoorHandOffServer::DoorHandOffServer(Fd listener, uid_t allowedUid, Opened opened, Log log)
    : m_listener(std::move(listener)), m_allowedUid(allowedUid), m_opened(std::move(opened)), m_log(std::move(log))
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw Error("ドアの受け口を用意できません: " + std::string(std::strerror(errno)));
    m_wakeRead = Fd(pipeFds[0]);
    m_wakeWrite = Fd(pipeFds[1]);
    m_thread = std::thread([this] { Run(); });
}

DoorHandOffServer::~DoorHandOffServer() { Stop(); }

void DoorHandOffServer::Stop()
{
    if (!m_thread.joinable())
        return;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite.Get(), &wake, 1);
    m_thread.join();
}

void DoorHandOffServer::Run()
{
    std::vector<Client> clients;
    std::vector<pollfd> entries;
    for (;;) {
        entries.assign({{m_wakeRead.Get(), POLLIN, 0}, {m_listener.Get(), POLLIN, 0}});
        auto next = std::chrono::steady_clock::time_point::max();
        for (const Client& client : clients) {
            entries.push_back({client.fd.Get(), POLLIN, 0});
            next = std::min(next, client.deadline);
        }
        int timeoutMs = -1;
        if (!clients.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, kServeTimeoutMs));
        }
        if (::poll(entries.data(), entries.size(), timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            m_log("ドアの受け口が止まりました: " + std::string(std::strerror(errno)));
            return;
        }
        if (entries[0].revents != 0)
            return; // the clients still being read are closed unanswered
        const auto now = std::chrono::steady_clock::now();
        std::vector<Client> open;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& client = clients[i];
            if (entries[i + 2].revents != 0 && Read(client))
                continue;
            if (now >= client.deadline) {
                m_log("ファイルの受け渡しを拒否しました: メッセージが長すぎるか、終わりませんでした");
                SendAll(client.fd.Get(), std::string(kRefused), 0);
                continue;
            }
            open.push_back(std::move(client));
        }
        clients = std::move(open);
        if (entries[1].revents != 0)
            Accept(clients);
    }
}

void DoorHandOffServer::Accept(std::vector<Client>& clients)
{
    for (;;) {
        Fd connection(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.Valid())
            return; // none left, or gone before it was taken
        uid_t peer;
        try {
            peer = PeerUid(connection.Get());
        } catch (const Error& e) {
            m_log(std::string("接続を拒否しました: ") + e.what());
            continue;
        }
        if (peer != m_allowedUid) {
            // Nothing of it is read: another user's process has no say over this door.
            m_log("別のユーザー (uid " + std::to_string(peer) + ") からの接続を拒否しました");
            continue;
        }
        if (clients.size() >= kMaxClients) {
            // The oldest has had the longest to finish; descriptors are not without end.
            m_log("ファイルの受け渡しを拒否しました: 同時の接続が多すぎます");
            clients.erase(clients.begin());
        }
        clients.push_back(
            {std::move(connection), {}, std::chrono::steady_clock::now() + std::chrono::milliseconds(kServeTimeoutMs)});
    }
}

bool DoorHandOffServer::Read(Client& client)
{
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::recv(client.fd.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0) {
            Answer(client.fd.Get(), client.bytes, m_opened, m_log);
            return true;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return false;
            m_log("ファイルの受け渡しを拒否しました: 接続が切れました (" + std::string(std::strerror(errno)) + ")");
            return true;
        }
        if (client.bytes.size() + static_cast<std::size_t>(n) > kMaxOpenMessageBytes) {
            m_log("ファイルの受け渡しを拒否しました: メッセージが長すぎるか、終わりませんでした");
            SendAll(client.fd.Get(), std::string(kRefused), 0);
            return true;
        }
        client.bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

void DoorHandOffServer::Answer(int connection, std::string_view bytes, const Opened& opened, const Log& log)
{
    OpenMessage message = ParseOpenMessage(bytes);
    if (!message.ok) {
        log("ファイルの受け渡しを拒否しました: " + message.refusal);
        SendAll(connection, std::string(kRefused), 0);
        return;
    }
    // The answer first: a sender that is no longer waiting has reported a failure, and its files
    // must not be sent after all.
    if (!SendAll(connection, std::string(kOk), 0)) {
        log("ファイルの受け渡しを取りやめました: 送り手が答えを待つのをやめていました");
        return;
    }
    if (!message.paths.empty())
        opened(std::move(message.paths));
}

void DoorHandOffServer::Serve(int connection, uid_t peerUid, uid_t allowedUid, const Opened& opened, const Log& log,
                              int timeoutMs)
{
    if (peerUid != allowedUid) {
        // Nothing of it is read: another user's process has no say over this door.
        log("別のユーザー (uid " + std::to_string(peerUid) + ") からの接続を拒否しました");
        return;
    }
    std::string bytes;
    if (!ReceiveAll(connection, bytes, kMaxOpenMessageBytes, timeoutMs)) {
        log("ファイルの受け渡しを拒否しました: メッセージが長すぎるか、終わりませんでした");
        SendAll(connection, std::string(kRefused), 0);
        return;
    }
    Answer(connection, bytes, opened, log);
}

} // namespace velmora

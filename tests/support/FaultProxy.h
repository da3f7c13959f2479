#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

// A TCP proxy on 127.0.0.1 in front of a real server, for connections that break in the middle
// of a transfer. It counts the bytes the client sends through it towards the server and resets
// the carrying connection (both sides) each time that count reaches the next cut point.
//
// Plain: every connection carries data (an SSH connection). Ftp: the control connection passes
// unchanged except the passive replies (227, 229), whose port becomes one of the proxy's own, so
// the data connections go through the proxy too; only those are counted and cut.
class FaultProxy {
public:
    enum class Mode { Plain, Ftp };

    // `target` is "127.0.0.1:port"; `cuts` are counts of bytes (ascending) at which to cut.
    FaultProxy(const std::string& target, Mode mode, std::vector<std::uint64_t> cuts);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    // Bytes the client sent through the counted connections, and the cuts made so far.
    std::uint64_t Forwarded() const { return m_forwarded.load(); }
    int Cuts() const { return m_cutsMade.load(); }

private:
    void Accept(int listener, int targetPort, bool counted, bool once);
    void Pump(int client, int server, bool counted);
    // The reply line with a passive port rewritten to a new listener of ours, as it should reach
    // the client.
    std::string RewritePassive(const std::string& line);
    void Spawn(std::thread thread);

    int m_targetPort = 0;
    Mode m_mode;
    std::vector<std::uint64_t> m_cuts;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_forwarded{0};
    std::atomic<int> m_cutsMade{0};
    std::mutex m_mutex; // guards m_threads, m_listeners and the cut bookkeeping
    std::vector<std::thread> m_threads;
    std::vector<int> m_listeners;
};

} // namespace velmora::test

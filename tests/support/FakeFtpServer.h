#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace velmora::test {

class FakeFtpServer;

// One client connection of the fake server, as its scripts see it.
class FakeSession {
public:
    void Reply(const std::string& line) { Send(line + "\r\n"); }
    void Send(const std::string& bytes);
    // Switches the control connection to TLS (after "234").
    void StartTls();
    // Opens a data listener and answers PASV with `address` (h1,h2,h3,h4) and its port.
    void ReplyPasv(const std::string& address = "127,0,0,1");
    // Accepts the data connection (passive) or connects to the PORT address (active), then
    // handshakes as TLS server when PROT P was given, and reads it to its end.
    std::string ReceiveData();
    // The last ReceiveData ended with a broken connection (reset), not its end.
    bool DataBroken() const { return m_dataBroken; }
    // Sends `bytes` a few at a time with pauses, so the client reads them in pieces.
    void SendInPieces(const std::string& bytes, std::size_t piece = 1);
    // Connects to the client's PORT address from `source` (another loopback address), as a
    // stranger would, and returns what the client sends it before closing.
    std::string ConnectToActivePortFrom(const std::string& source);
    // Takes the data connection (with TLS after PROT P), reads about `bytes` of it, then resets it.
    void DropDataAfter(std::size_t bytes);
    // Waits until the client goes away or the server stops.
    void WaitForClose();
    // True while the control connection is open on this side.
    bool Open() const { return m_fd >= 0; }
    // Waits until the server stops (a stall that outlives any client).
    void Stall();
    void Close();
    bool Stopping() const;

private:
    friend class FakeFtpServer;
    FakeSession(FakeFtpServer& server, int fd);
    ~FakeSession();
    bool ReadLine(std::string& line);
    int TakeDataConnection();
    int ReadSome(char* buf, int size, int timeoutMs);

    FakeFtpServer& m_server;
    int m_fd;
    SSL* m_ssl = nullptr;
    std::string m_in;
    int m_dataListener = -1;
    std::string m_activeHost;
    int m_activePort = 0;
    bool m_protected = false;
    bool m_dataBroken = false;
};

// A scripted FTP server on 127.0.0.1 for faults that real servers do not produce. By default it
// behaves like a well-mannered server that speaks UTF-8 and accepts any login; `On` replaces
// the answer to one command. It records every command line it receives.
class FakeFtpServer {
public:
    using Handler = std::function<void(FakeSession& session, const std::string& argument)>;

    // With `certFile`/`keyFile` it can switch to TLS on "AUTH".
    explicit FakeFtpServer(const std::string& certFile = {}, const std::string& keyFile = {});
    ~FakeFtpServer();

    void On(const std::string& verb, Handler handler);
    void SetGreeting(const std::string& bytes) { m_greeting = bytes; }
    // Runs for each connection after the greeting, before any command is read.
    void OnConnect(std::function<void(FakeSession&)> script) { m_onConnect = std::move(script); }
    // Records a file as stored, for handlers that receive data themselves.
    void Keep(const std::string& name, const std::string& bytes);
    // Start answering; call after the handlers are set.
    void Start();

    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> Commands() const;
    std::map<std::string, std::string> Stored() const;
    // Protected data connections that resumed the control connection's TLS session, and all.
    int DataResumed() const { return m_dataResumed; }
    int DataProtected() const { return m_dataProtected; }

private:
    friend class FakeSession;
    void Serve();
    void Session(int fd);
    void Record(const std::string& line);

    int m_listener = -1;
    int m_port = 0;
    std::string m_greeting = "220 fake server ready\r\n";
    std::map<std::string, Handler> m_handlers;
    std::function<void(FakeSession&)> m_onConnect;
    SSL_CTX* m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_commands;
    std::map<std::string, std::string> m_stored;
    std::string m_lastStor;
    std::string m_renameFrom;
    std::atomic<int> m_dataResumed{0};
    std::atomic<int> m_dataProtected{0};
};

} // namespace velmora::test

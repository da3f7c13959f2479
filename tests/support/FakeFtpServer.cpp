/*
 * Runs a scripted FTP server on the loopback address for tests. One thread accepts clients and
 * serves them one after another; each command line is recorded, its verb looked up among the
 * handlers, and the handler drives the session: replies, TLS, data connections or deliberate
 * failures. The constructor installs ordinary answers that a test may replace before it starts the
 * thread. Recorded commands and stored files are shared with the test's thread under a mutex, and
 * a stop flag ends the waits when the server is destroyed.
 */
#include "support/FakeFtpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora::test {

namespace {

constexpr int kTick = 50; // ms between looks at the stop flag

// Leaves the port at 0 so that the system picks a free one, then reads it back with getsockname.
// Tests can run side by side without agreeing on ports.
int Listen(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("fake server cannot listen");
    port = ntohs(a.sin_port);
    return fd;
}

// Waits for `fd` to become readable while the server runs; false when it stops or time runs out.
bool WaitReadable(int fd, const std::atomic<bool>& stop, int timeoutMs)
{
    // Waits in short ticks, so a stop is noticed after about 50 ms even when the timeout is 30
    // seconds.
    for (int waited = 0; !stop && waited < timeoutMs; waited += kTick) {
        pollfd p{fd, POLLIN, 0};
        // A hang-up or socket error also counts as readable; the read that follows then reports
        // it.
        if (::poll(&p, 1, kTick) > 0)
            return true;
    }
    return false;
}

} // namespace

// The session takes over the descriptor and closes it, but only refers to the server, which has to
// outlive it.
FakeSession::FakeSession(FakeFtpServer& server, int fd) : m_server(server), m_fd(fd) {}

FakeSession::~FakeSession() { Close(); }

bool FakeSession::Stopping() const { return m_server.m_stop; }

// Does nothing once the session is closed, so a handler may still reply after a failed handshake.
// MSG_NOSIGNAL keeps a client that has gone from ending the test process with SIGPIPE.
void FakeSession::Send(const std::string& bytes)
{
    if (m_fd < 0)
        return;
    if (m_ssl)
        SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size()));
    else
        ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Needs the server's TLS context, so the server must have been given a certificate. A failed
// handshake closes the session, which also ends the command loop.
void FakeSession::StartTls()
{
    m_ssl = SSL_new(m_server.m_ctx);
    SSL_set_fd(m_ssl, m_fd);
    if (SSL_accept(m_ssl) != 1) {
        ERR_clear_error();
        Close();
    }
}

// Returns the number of bytes read, 0 when the connection has ended or failed, and -1 when time
// ran out or the server is stopping.
int FakeSession::ReadSome(char* buf, int size, int timeoutMs)
{
    if (m_fd < 0)
        return 0;
    // Bytes OpenSSL has already decrypted no longer make the socket readable, so they are asked
    // for first; otherwise poll could wait for data that is already here.
    if (!(m_ssl && SSL_pending(m_ssl) > 0) && !WaitReadable(m_fd, m_server.m_stop, timeoutMs))
        return -1;
    const int n = m_ssl ? SSL_read(m_ssl, buf, size) : static_cast<int>(::recv(m_fd, buf, size, 0));
    // Read errors become 0, because -1 is kept for "nothing came".
    return n < 0 ? 0 : n;
}

// Bytes beyond the first CR LF stay in m_in for the next call. If "USER a\r\nPASS b\r\n" arrives
// at once, the first call gives "USER a" and the second gives "PASS b" without reading the socket.
bool FakeSession::ReadLine(std::string& line)
{
    while (true) {
        const std::size_t end = m_in.find("\r\n");
        if (end != std::string::npos) {
            line = m_in.substr(0, end);
            m_in.erase(0, end + 2);
            return true;
        }
        char buf[4096];
        // Thirty seconds of silence end the session just as a closed connection does.
        const int n = ReadSome(buf, sizeof buf, 30000);
        if (n <= 0)
            return false;
        m_in.append(buf, static_cast<std::size_t>(n));
    }
}

// Opens the listener before replying, so the client can connect as soon as it reads the port. The
// address is sent as given, with commas between its numbers, while the listener is on loopback
// whatever it says. Port 50000 is sent as 195,80, since 195 * 256 + 80 = 50000.
void FakeSession::ReplyPasv(const std::string& address)
{
    int port = 0;
    // A repeated PASV replaces a listener that no transfer has used.
    if (m_dataListener >= 0)
        ::close(m_dataListener);
    m_dataListener = Listen(port);
    Reply("227 Entering Passive Mode (" + address + "," + std::to_string(port / 256) + "," +
          std::to_string(port % 256) + ").");
}

// Sends 10 bytes in pieces of 4 as 4, 4 and 2. The piece size must not be 0, or the loop would
// never advance.
void FakeSession::SendInPieces(const std::string& bytes, std::size_t piece)
{
    // Without Nagle's delay, and with the pause below, the pieces tend to reach the client in
    // separate reads.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
        Send(bytes.substr(i, piece));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Connects to the address from the last PORT command, but from a local address the caller chooses.
// Returns what the client sends until it closes or is silent for two seconds, or a fixed text when
// no connection comes about.
std::string FakeSession::ConnectToActivePortFrom(const std::string& source)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system chooses it and only the source address is fixed.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(m_activePort));
    ::inet_pton(AF_INET, m_activeHost.c_str(), &to.sin_addr);
    std::string got;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        char buf[4096];
        while (WaitReadable(fd, m_server.m_stop, 2000)) {
            const auto n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    } else {
        got = "(could not connect)";
    }
    ::close(fd);
    return got;
}

// Takes the data connection, reads at least the given number of bytes and then breaks it off. The
// count can overshoot, since a read may bring up to a full buffer.
void FakeSession::DropDataAfter(std::size_t bytes)
{
    const int fd = TakeDataConnection();
    if (fd < 0)
        return;
    SSL* ssl = nullptr;
    if (m_protected) {
        ssl = SSL_new(m_server.m_ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ssl = nullptr;
            ERR_clear_error();
        }
    }
    std::size_t got = 0;
    char buf[65536];
    // With 0 bytes the loop is skipped and the connection is cut at once.
    while (got < bytes && ((ssl && SSL_pending(ssl) > 0) || WaitReadable(fd, m_server.m_stop, 10000))) {
        const int n = ssl ? SSL_read(ssl, buf, sizeof buf) : static_cast<int>(::recv(fd, buf, sizeof buf, 0));
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (ssl) {
        SSL_free(ssl); // no close_notify: the connection is cut
        ERR_clear_error();
    }
    // Lingering with a time of zero makes close send a reset instead of a normal end, so the
    // client sees a failure and not a finished transfer.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

// A waiting passive listener goes before an active address. The listener serves one transfer and
// is closed even when nobody came, while the active address stays for later transfers. Returns -1
// on failure; otherwise the caller must close the descriptor.
int FakeSession::TakeDataConnection()
{
    int fd = -1;
    if (m_dataListener >= 0) {
        if (WaitReadable(m_dataListener, m_server.m_stop, 10000))
            fd = ::accept4(m_dataListener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(m_dataListener);
        m_dataListener = -1;
    } else if (m_activePort) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(m_activePort));
        ::inet_pton(AF_INET, m_activeHost.c_str(), &a.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    return fd;
}

// Reads one transfer until the client closes, an error occurs or ten seconds pass in silence, and
// returns what has arrived so far. The handler tells a broken transfer from a complete one by
// m_dataBroken.
std::string FakeSession::ReceiveData()
{
    const int fd = TakeDataConnection();
    if (fd < 0)
        return {};
    SSL* ssl = nullptr;
    if (m_protected) {
        ssl = SSL_new(m_server.m_ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            // Counts only finished handshakes, and among them those that resumed an earlier TLS
            // session.
            ++m_server.m_dataProtected;
            if (SSL_session_reused(ssl))
                ++m_server.m_dataResumed;
        }
    }
    std::string data;
    char buf[65536];
    m_dataBroken = false;
    while (WaitReadable(fd, m_server.m_stop, 10000) || (ssl && SSL_pending(ssl) > 0)) {
        const int n = ssl ? SSL_read(ssl, buf, sizeof buf) : static_cast<int>(::recv(fd, buf, sizeof buf, 0));
        // A return of 0 is a normal end. Only an error on a plain connection marks the transfer as
        // broken.
        m_dataBroken = n < 0 && !ssl;
        if (n <= 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    if (ssl) {
        // Sends close_notify, the orderly end that DropDataAfter leaves out.
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ERR_clear_error();
    }
    ::close(fd);
    return data;
}

// Discards input until the client closes. A result of -1 only means a quiet tick, so the loop goes
// on.
void FakeSession::WaitForClose()
{
    char buf[4096];
    while (m_fd >= 0 && !Stopping()) {
        const int n = ReadSome(buf, sizeof buf, kTick);
        if (n == 0)
            break;
    }
}

// Keeps the server's only thread busy until the server is destroyed; no other client is served
// meanwhile.
void FakeSession::Stall()
{
    while (!Stopping())
        std::this_thread::sleep_for(std::chrono::milliseconds(kTick));
}

// May run more than once, from QUIT, a failed handshake and the destructor, so each member is
// reset after its release. SSL_free leaves the socket open because SSL_set_fd does not hand it
// over, hence the separate close.
void FakeSession::Close()
{
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
        ERR_clear_error();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_dataListener >= 0)
        ::close(m_dataListener);
    m_dataListener = -1;
}

// The port is open from here on, so a client that connects before Start waits in the backlog.
// Without a certificate there is no TLS context and AUTH is refused.
FakeFtpServer::FakeFtpServer(const std::string& certFile, const std::string& keyFile)
{
    m_listener = Listen(m_port);
    if (!certFile.empty()) {
        m_ctx = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_chain_file(m_ctx, certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("fake server cannot load " + certFile);
        static const unsigned char kContext[] = "velmora-fake";
        // A session can be resumed only under the same context name. Control and data connections
        // both come from m_ctx, so a data connection can resume the control connection's session.
        SSL_CTX_set_session_id_context(m_ctx, kContext, sizeof kContext - 1);
        SSL_CTX_set_session_cache_mode(m_ctx, SSL_SESS_CACHE_SERVER);
    }

    On("USER", [](FakeSession& s, const std::string&) { s.Reply("331 Password required."); });
    On("PASS", [](FakeSession& s, const std::string&) { s.Reply("230 Logged in."); });
    On("AUTH", [this](FakeSession& s, const std::string&) {
        if (!m_ctx)
            return s.Reply("500 AUTH not understood.");
        // This reply has to go out in plain text; the client starts its handshake after reading
        // it.
        s.Reply("234 Proceed with negotiation.");
        s.StartTls();
    });
    On("PBSZ", [](FakeSession& s, const std::string&) { s.Reply("200 PBSZ=0"); });
    On("PROT", [](FakeSession& s, const std::string& arg) {
        s.m_protected = arg == "P";
        s.Reply("200 Protection level set.");
    });
    On("FEAT", [](FakeSession& s, const std::string&) { s.Reply("211-Features:\r\n UTF8\r\n PASV\r\n211 End"); });
    On("OPTS", [](FakeSession& s, const std::string&) { s.Reply("200 UTF8 on."); });
    On("TYPE", [](FakeSession& s, const std::string&) { s.Reply("200 Type set to I."); });
    On("CWD", [](FakeSession& s, const std::string&) { s.Reply("250 Directory changed."); });
    On("PASV", [](FakeSession& s, const std::string&) { s.ReplyPasv(); });
    On("PORT", [](FakeSession& s, const std::string& arg) {
        unsigned h[4], p[2];
        if (std::sscanf(arg.c_str(), "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &p[0], &p[1]) != 6)
            return s.Reply("501 Bad PORT.");
        s.m_activeHost =
            std::to_string(h[0]) + "." + std::to_string(h[1]) + "." + std::to_string(h[2]) + "." + std::to_string(h[3]);
        // The reverse of ReplyPasv: "127,0,0,1,195,80" gives port 195 * 256 + 80 = 50000.
        s.m_activePort = static_cast<int>(p[0] * 256 + p[1]);
        s.Reply("200 PORT command successful.");
    });
    On("STOR", [this](FakeSession& s, const std::string& arg) {
        s.Reply("150 Ok to send data.");
        // Received before the lock is taken, so a test can read the commands or stored files
        // during a long transfer.
        const std::string data = s.ReceiveData();
        if (s.DataBroken())
            return s.Reply("426 Failure reading network stream.");
        {
            std::lock_guard lock(m_mutex);
            m_stored[arg] = data;
        }
        s.Reply("226 Transfer complete.");
    });
    // Renames and deletes among the stored files, as a server with one folder would.
    On("RNFR", [this](FakeSession& s, const std::string& arg) {
        std::lock_guard lock(m_mutex);
        // Also what a script's own STOR took without keeping it.
        const bool taken = std::find(m_commands.begin(), m_commands.end(), "STOR " + arg) != m_commands.end();
        if (!m_stored.count(arg) && !taken)
            return s.Reply("550 RNFR command failed.");
        m_renameFrom = arg;
        s.Reply("350 Ready for RNTO.");
    });
    On("RNTO", [this](FakeSession& s, const std::string& arg) {
        std::lock_guard lock(m_mutex);
        if (m_renameFrom.empty())
            return s.Reply("503 RNFR required first.");
        // A file known only from its recorded STOR has no bytes to move; the rename is still
        // answered as successful.
        if (m_stored.count(m_renameFrom)) {
            m_stored[arg] = std::move(m_stored[m_renameFrom]);
            m_stored.erase(m_renameFrom);
        }
        // Each RNFR allows one RNTO; a second one gets 503.
        m_renameFrom.clear();
        s.Reply("250 Rename successful.");
    });
    On("DELE", [this](FakeSession& s, const std::string& arg) {
        std::lock_guard lock(m_mutex);
        if (!m_stored.erase(arg))
            return s.Reply("550 Delete operation failed.");
        s.Reply("250 Delete operation successful.");
    });
    On("QUIT", [](FakeSession& s, const std::string&) {
        s.Reply("221 Goodbye.");
        s.Close();
    });
}

// The order matters: the flag ends the waits, the join makes sure the thread is done, and only
// then are the listener and context it uses released. A handler that loops on its own must check
// Stopping(), or the join never returns.
FakeFtpServer::~FakeFtpServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
    if (m_ctx)
        SSL_CTX_free(m_ctx);
}

// Replaces an earlier handler for the verb. The verb must be in capitals, as Session looks it up
// that way, and set before Start, because the server thread reads the map without a lock.
void FakeFtpServer::On(const std::string& verb, Handler handler) { m_handlers[verb] = std::move(handler); }

void FakeFtpServer::Start()
{
    m_thread = std::thread([this] { Serve(); });
}

// Returns a copy, so the caller can go through it while the server records more.
std::vector<std::string> FakeFtpServer::Commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

std::map<std::string, std::string> FakeFtpServer::Stored() const
{
    std::lock_guard lock(m_mutex);
    return m_stored;
}

// Puts a file in place as if it had been uploaded, for RNFR and DELE to find.
void FakeFtpServer::Keep(const std::string& name, const std::string& bytes)
{
    std::lock_guard lock(m_mutex);
    m_stored[name] = bytes;
}

void FakeFtpServer::Record(const std::string& line)
{
    std::lock_guard lock(m_mutex);
    m_commands.push_back(line);
}

// A session runs to its end before the next client is accepted.
void FakeFtpServer::Serve()
{
    while (!m_stop) {
        if (!WaitReadable(m_listener, m_stop, 1000))
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            Session(fd);
    }
}

void FakeFtpServer::Session(int fd)
{
    FakeSession session(*this, fd);
    session.Send(m_greeting);
    if (m_onConnect)
        m_onConnect(session);
    std::string line;
    // A handler may have closed the session, as QUIT does, so the descriptor is checked before
    // each read.
    while (session.m_fd >= 0 && session.ReadLine(line)) {
        // Recorded before the handler runs, so a test can see a command whose handler is still
        // holding the client. RNFR also relies on finding earlier STOR lines here.
        Record(line);
        const std::size_t space = line.find(' ');
        // Without a blank, find gives npos and substr takes the whole line as the verb. Only the
        // verb is put in capitals; the recorded line and the argument stay as sent.
        std::string verb = line.substr(0, space);
        for (char& c : verb)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
        const auto it = m_handlers.find(verb);
        if (it == m_handlers.end())
            session.Reply("502 Command not implemented.");
        else
            it->second(session, arg);
    }
}

} // namespace velmora::test

// Windows form of the local connections: named pipes with the peer's user checked.
#include "platform/LocalSocket.h"

#include "platform/Error.h"
#include "platform/UserSid.h"
#include "platform/WideText.h"

#include <memory>
#include <vector>
#include <windows.h>
// After windows.h, which they need.
#include <sddl.h>

namespace velmora {
namespace {

constexpr DWORD kBufferBytes = 64 * 1024;

struct HandleCloser {
    void operator()(HANDLE h) const
    {
        // Windows calls report failure as either value, depending on the call; neither may be
        // closed.
        if (h != nullptr && h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The user SID of a process's token; empty when it cannot be read.
std::vector<unsigned char> UserSidOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    OwnedHandle owned(token);
    // The first query only asks for the size, which varies because the SID is stored behind the
    // TOKEN_USER structure in the same buffer.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    // Sid points into buffer, so its bytes are copied out before buffer goes.
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const DWORD length = ::GetLengthSid(sid);
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return std::vector<unsigned char>(bytes, bytes + length);
}

const std::vector<unsigned char>& OwnSid()
{
    // Read once, at the first use. If that fails, the empty result stays and ProcessIsThisUser
    // accepts nobody.
    static const std::vector<unsigned char> sid = UserSidOf(::GetCurrentProcess());
    return sid;
}

bool ProcessIsThisUser(ULONG pid)
{
    OwnedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return false;
    const std::vector<unsigned char> sid = UserSidOf(process.get());
    // Without the test for empty, two SIDs that could not be read would compare as equal.
    return !sid.empty() && sid == OwnSid();
}

// Waits for an overlapped call that returned ok (or failed with error); cancels it after
// timeoutMs. True with the bytes moved when it finished in time.
bool Finish(HANDLE pipe, OVERLAPPED& ov, BOOL ok, int timeoutMs, DWORD& moved, DWORD& error)
{
    error = ok ? ERROR_SUCCESS : ::GetLastError();
    // These two errors are not failures: the call is still running, or the message is longer than
    // the buffer and its first part has arrived.
    if (!ok && error != ERROR_IO_PENDING && error != ERROR_MORE_DATA)
        return false;
    // After cancelling, the code waits until the system has let go of ov and the data buffer. Both
    // belong to the caller, and returning sooner would let the system write into memory that is no
    // longer theirs.
    if (!ok && error == ERROR_IO_PENDING &&
        ::WaitForSingleObject(ov.hEvent, static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs)) != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &ov);
        ::GetOverlappedResult(pipe, &ov, &moved, TRUE);
        // Also reported when the call completed just before the cancel took hold.
        error = ERROR_TIMEOUT;
        return false;
    }
    if (!::GetOverlappedResult(pipe, &ov, &moved, TRUE)) {
        error = ::GetLastError();
        // A partly read message counts as success, with error left set so that ReadMessage knows
        // to go on.
        return error == ERROR_MORE_DATA;
    }
    error = ERROR_SUCCESS;
    return true;
}

} // namespace

PipeHandle& PipeHandle::operator=(PipeHandle&& other) noexcept
{
    if (this != &other) {
        if (m_handle != nullptr)
            ::CloseHandle(m_handle);
        m_handle = other.m_handle;
        // Leaves the source with nothing to close, so the handle is closed once.
        other.m_handle = nullptr;
    }
    return *this;
}

PipeHandle::~PipeHandle()
{
    if (m_handle != nullptr)
        ::CloseHandle(m_handle);
}

// The SID in the name gives each user a pipe of their own on a shared machine.
std::string UserPipeName(const std::string& tail) { return "\\\\.\\pipe\\velmora-" + CurrentUserSid() + "-" + tail; }

PipeConnection ConnectPipe(const std::string& name)
{
    PipeConnection connection;
    const std::wstring wide = Utf8ToWide(name);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // The second try happens only after a busy pipe and a successful wait; if it finds the pipe
    // busy again, the attempt > 0 test below ends in an error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Identification only: the server may learn who we are, never act as us.
        pipe = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            break;
        // Kept before WaitNamedPipeW can change it, so the message tells why the open failed.
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            connection.outcome = PipeOutcome::NoListener;
            return connection;
        }
        // Every instance busy: one wait for the next one.
        if (error != ERROR_PIPE_BUSY || attempt > 0 || !::WaitNamedPipeW(wide.c_str(), 2000)) {
            connection.errorText = name + " に接続できません: " + SystemErrorText(error);
            return connection;
        }
    }
    connection.pipe = PipeHandle(pipe);
    // A client's end starts in byte mode. ReadMessage needs message mode, where ERROR_MORE_DATA
    // shows that a message goes on.
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!::SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr)) {
        connection.errorText = name + " を使えません: " + SystemErrorText(::GetLastError());
        return connection;
    }
    // Another user's program could have created a pipe of this name first, so the server is
    // checked before the caller gets to send anything.
    if (!PeerIsThisUser(connection.pipe)) {
        connection.errorText = name + " は別のユーザーのプログラムが開いています";
        connection.pipe = PipeHandle();
        return connection;
    }
    connection.outcome = PipeOutcome::Connected;
    return connection;
}

PipeHandle CreatePipeInstance(const std::string& name, bool firstInstance)
{
    // Full access for this user alone, nothing inherited.
    const std::wstring sddl = L"D:P(A;;GA;;;" + Utf8ToWide(CurrentUserSid()) + L")";
    // The conversion allocates this; it must live until the pipe is created and is then released
    // with LocalFree.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        throw Error(name + " を作れません: " + SystemErrorText(::GetLastError()));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE pipe = ::CreateNamedPipeW(Utf8ToWide(name).c_str(),
                                     PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
                                         (firstInstance ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     PIPE_UNLIMITED_INSTANCES, kBufferBytes, kBufferBytes, 0, &attributes);
    // Read at once, since LocalFree may change the last error. It means something only if the
    // creation failed.
    const DWORD error = ::GetLastError();
    ::LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE) {
        // With the first-instance flag, a name that already has a pipe is reported as access
        // denied.
        if (error == ERROR_ACCESS_DENIED && firstInstance)
            throw Error(name + " は別のプログラムが使っています");
        throw Error(name + " を作れません: " + SystemErrorText(error));
    }
    return PipeHandle(pipe);
}

bool PeerIsThisUser(const PipeHandle& pipe)
{
    ULONG pid = 0;
    DWORD flags = 0;
    if (!::GetNamedPipeInfo(pipe.Get(), &flags, nullptr, nullptr, nullptr))
        return false;
    // The server asks about its client, the client about its server.
    const bool isServer = (flags & PIPE_SERVER_END) != 0;
    const BOOL known =
        isServer ? ::GetNamedPipeClientProcessId(pipe.Get(), &pid) : ::GetNamedPipeServerProcessId(pipe.Get(), &pid);
    // A peer whose process cannot be identified or opened counts as a stranger.
    return known && ProcessIsThisUser(pid);
}

bool WriteMessage(const PipeHandle& pipe, std::string_view bytes, int timeoutMs)
{
    // A manual-reset event stays signalled after the wait in Finish, so GetOverlappedResult, which
    // waits on it again, still sees it.
    OwnedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return false;
    OVERLAPPED ov{};
    ov.hEvent = event.get();
    DWORD written = 0;
    DWORD error = 0;
    const BOOL ok = ::WriteFile(pipe.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &ov);
    // One WriteFile makes one message, so a short write is a failure and is not continued.
    return Finish(pipe.Get(), ov, ok, timeoutMs, written, error) && written == bytes.size();
}

bool ReadMessage(const PipeHandle& pipe, std::string& buffer, std::size_t maxBytes, int timeoutMs)
{
    OwnedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return false;
    // One end time covers the whole message; each part gets only what is left of it.
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
    char chunk[4096];
    while (true) {
        OVERLAPPED ov{};
        ov.hEvent = event.get();
        ::ResetEvent(event.get());
        const ULONGLONG now = ::GetTickCount64();
        const int left = now >= end ? 0 : static_cast<int>(end - now);
        DWORD n = 0;
        DWORD error = 0;
        const BOOL ok = ::ReadFile(pipe.Get(), chunk, sizeof chunk, nullptr, &ov);
        if (!Finish(pipe.Get(), ov, ok, left, n, error))
            return false;
        buffer.append(chunk, n);
        // Tested after appending, so on failure buffer may exceed maxBytes by up to one chunk.
        // What it held on entry counts too.
        if (buffer.size() > maxBytes)
            return false;
        // A message of 10000 bytes comes as 4096, 4096 and 1808; the first two report
        // ERROR_MORE_DATA, the last does not.
        if (error != ERROR_MORE_DATA)
            return true; // the message's end
    }
}

} // namespace velmora

#include "platform/SharedAppend.h"

#include "platform/AtomicFile.h"
#include "platform/WideText.h"

#include <cstdint>
#include <cwctype>
#include <windows.h>

namespace velmora {
namespace {

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// Other holders keep the file for the few milliseconds of one append; a holder that never lets
// go (a stopped process) must not stop an upload, so the wait is bounded.
constexpr DWORD kHoldWaitMs = 3000;

// Every process that appends to one file holds one mutex named after it: unlike a lock on the
// file itself, it stays held across the atomic replacement, which needs the file closed.
std::wstring MutexName(const std::wstring& path)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a of the name in upper case
    for (wchar_t c : path) {
        c = static_cast<wchar_t>(std::towupper(c));
        hash = (hash ^ static_cast<std::uint64_t>(c)) * 1099511628211ull;
    }
    wchar_t name[64];
    ::swprintf(name, 64, L"Local\\velmora-append-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

class Held {
public:
    explicit Held(HANDLE mutex) : m_mutex(mutex) {}
    ~Held()
    {
        if (m_owned)
            ::ReleaseMutex(m_mutex);
        ::CloseHandle(m_mutex);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    bool Take(std::error_code& ec)
    {
        const DWORD got = ::WaitForSingleObject(m_mutex, kHoldWaitMs);
        // An owner that died holding it left nothing half-written: appends are single writes.
        m_owned = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
        if (!m_owned)
            ec = got == WAIT_TIMEOUT ? std::make_error_code(std::errc::device_or_resource_busy) : LastError();
        return m_owned;
    }

private:
    HANDLE m_mutex;
    bool m_owned = false;
};

class File {
public:
    explicit File(HANDLE handle) : m_handle(handle) {}
    ~File()
    {
        if (Valid())
            ::CloseHandle(m_handle);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

bool ReadAll(HANDLE file, std::string& content, std::error_code& ec)
{
    content.clear();
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        ec = LastError();
        return false;
    }
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            ec = LastError();
            return false;
        }
        if (got == 0)
            return true;
        content.append(buffer, got);
    }
}

} // namespace

bool AppendShared(const std::string& path, std::string_view bytes,
                  const std::function<std::optional<std::string>(const std::string& content)>& shorten,
                  std::error_code& ec)
{
    ec.clear();
    const std::wstring wide = Utf8ToWide(path);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, MutexName(wide).c_str());
    if (mutex == nullptr) {
        ec = LastError();
        return false;
    }
    Held held(mutex);
    if (!held.Take(ec))
        return false;
    std::string content;
    {
        // FILE_APPEND_DATA alone: every write lands at the end, whatever another writer did.
        // The file lives in the configuration folder, which is the user's alone.
        File file(::CreateFileW(wide.c_str(), FILE_APPEND_DATA | GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) {
            ec = LastError();
            return false;
        }
        if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
            ec = std::make_error_code(std::errc::invalid_argument);
            return false;
        }
        DWORD written = 0;
        if (!::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size()) {
            ec = LastError();
            return false;
        }
        if (!shorten)
            return true;
        if (!ReadAll(file.Get(), content, ec))
            return false;
    }
    const std::optional<std::string> shorter = shorten(content);
    if (!shorter)
        return true;
    // Replaced with the mutex still held: the next appender opens the new file.
    return WriteFileAtomically(path, *shorter, ec, true);
}

} // namespace velmora

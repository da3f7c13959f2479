#include "platform/PrivateFolder.h"

#include "platform/Error.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace velmora {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler removes: fixed buffers, since it may only make async-signal-safe calls.
char g_file[PATH_MAX];
char g_folder[PATH_MAX];
struct sigaction g_previous[std::size(kQuitSignals)];

extern "C" void RemoveAndQuit(int signal)
{
    ::unlink(g_file);
    ::rmdir(g_folder);
    // Ended as the signal would have ended it, so the caller sees the same status.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

PrivateFolder::PrivateFolder()
{
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "velmora-XXXXXX").string();
    // mkdtemp makes the folder 0700 and never reuses one that exists.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw Error("一時フォルダー " + pattern + " を作れません: " + std::strerror(errno));
    m_path = pattern + "/";
}

void PrivateFolder::RemoveOnQuit(const std::string& name)
{
    const std::string file = m_path + name;
    if (m_removeOnQuit || file.size() >= sizeof g_file)
        return;
    std::strcpy(g_file, file.c_str());
    std::strcpy(g_folder, m_path.c_str());
    struct sigaction action {};
    action.sa_handler = RemoveAndQuit;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
        ::sigaction(kQuitSignals[i], &action, &g_previous[i]);
    m_removeOnQuit = true;
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    // Only once it is gone: a signal in between finds nothing left to remove.
    if (m_removeOnQuit)
        for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
            ::sigaction(kQuitSignals[i], &g_previous[i], nullptr);
}

} // namespace velmora

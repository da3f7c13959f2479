/*
 * Collects file lists from the command line and from the hand-off server, and passes each to the
 * door as one drop. Until setDoor supplies a door, lists wait in m_pending in arrival order. Stop
 * ends the server before removing the socket file, and the destructor calls it too.
 */
#include "gui/door/DoorListener.h"

#include "app/handoff/DoorHandOff.h"
#include "gui/door/TfrmMain.h"
#include "platform/ConfigDir.h"
#include "platform/Error.h"
#include "platform/LocalSocket.h"

#include <QDir>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace velmora {
namespace {

void Log(const std::string& line) { std::cerr << "velmora-door: " + line + "\n" << std::flush; }

// The lock `velmora` held while it started this door: once the door listens (or knows it cannot),
// the next caller may look for it.
void ReleaseStartLock()
{
    const char* text = std::getenv("VELMORA_DOOR_LOCK_FD");
    if (text == nullptr)
        return;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    // The whole text must be a number: "12x" leaves end at the x and closes nothing. Descriptors 0
    // to 2 are the standard streams and stay open.
    if (end != text && *end == '\0' && fd > 2)
        ::close(static_cast<int>(fd));
    ::unsetenv("VELMORA_DOOR_LOCK_FD");
}

} // namespace

DoorListener::DoorListener(const QStringList& startFiles, QObject* parent) : QObject(parent)
{
    QStringList files;
    for (const QString& file : startFiles)
        files << QDir::current().absoluteFilePath(file);
    if (!files.isEmpty())
        m_pending << files;
    try {
        const std::string socketPath = DoorSocketPath(PrivateRuntimeFolder(), ConfigDir());
        Fd listener = ListenLocal(socketPath);
        // Set only once listening has succeeded, so Stop never unlinks a socket that this listener
        // failed to take.
        m_socketPath = socketPath;
        m_server = std::make_unique<DoorHandOffServer>(
            std::move(listener), ::getuid(),
            [this](std::vector<std::string> paths) {
                QStringList received;
                for (const std::string& path : paths)
                    received << QString::fromStdString(path);
                // Runs Receive in this object's thread, queued when the callback comes from
                // another one, so m_door and m_pending need no lock.
                QMetaObject::invokeMethod(this, [this, received] { Receive(received); });
            },
            Log);
    } catch (const Error& e) {
        Log(std::string("ほかのプロセスからファイルを受け取れません: ") + e.what());
    }
    ReleaseStartLock();
}

DoorListener::~DoorListener() { Stop(); }

void DoorListener::Stop()
{
    m_server.reset();
    if (!m_socketPath.empty())
        ::unlink(m_socketPath.c_str());
    // Makes a second Stop, such as the destructor's after an explicit call, do nothing.
    m_socketPath.clear();
}

void DoorListener::setDoor(TfrmMain* door)
{
    m_door = door;
    if (!m_door)
        return;
    // The exchange empties m_pending before the first drop is delivered, so no list is delivered
    // twice.
    for (const QStringList& files : std::exchange(m_pending, {}))
        m_door->dropsDrop(files);
}

void DoorListener::Receive(const QStringList& files)
{
    if (m_door)
        m_door->dropsDrop(files);
    else
        m_pending << files;
}

} // namespace velmora

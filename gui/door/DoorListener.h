#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <string>

namespace velmora {

class DoorHandOffServer;
class TfrmMain;

// The door's end of `velmora FILE...`: listens on this user's socket for the configuration folder
// in use, and gives the door each list of files handed over (and the files it was started with,
// first) as one drop, once the door is ready for drops. Refusals are logged on stderr.
class DoorListener : public QObject {
public:
    // Starts listening and lets go of the start lock the door may have inherited. A door that
    // cannot listen (no runtime folder, another door on the socket) still runs, unreachable.
    explicit DoorListener(const QStringList& startFiles, QObject* parent = nullptr);
    ~DoorListener() override;

    // From now on files go to door; what arrived before goes first, in order.
    void setDoor(TfrmMain* door);

    // Stops listening and removes the socket.
    void Stop();

private:
    void Receive(const QStringList& files);

    std::unique_ptr<DoorHandOffServer> m_server;
    std::string m_socketPath;
    TfrmMain* m_door = nullptr;
    QList<QStringList> m_pending;
};

} // namespace velmora

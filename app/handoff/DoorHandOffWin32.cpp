// Windows form of the sender's side of the hand-off: the door's named pipe of this user.
#include "app/handoff/DoorHandOff.h"

#include "platform/LocalSocket.h"

namespace velmora {
namespace {

constexpr int kAnswerTimeoutMs = 10000;

} // namespace

std::string DoorPipeName(const std::string& configDir) { return DoorSocketPath(UserPipeName(""), configDir); }

HandOffResult SendToDoor(const std::string& socketPath, const std::vector<std::string>& paths)
{
    HandOffResult result;
    const std::string message = EncodeOpenMessage(paths);
    PipeConnection connection = ConnectPipe(socketPath);
    if (connection.outcome == PipeOutcome::NoListener) {
        result.outcome = HandOffOutcome::NoDoor;
        return result;
    }
    if (connection.outcome != PipeOutcome::Connected) {
        result.errorText = connection.errorText;
        return result;
    }
    // One message each way: the pipe keeps message boundaries, so no half-close is needed. A sender
    // that gives up closes the pipe, and the door's answer then fails: it acts on nothing.
    std::string answer;
    if (WriteMessage(connection.pipe, message, kAnswerTimeoutMs))
        ReadMessage(connection.pipe, answer, 64, kAnswerTimeoutMs);
    if (answer == kOpenOk) {
        result.outcome = HandOffOutcome::Delivered;
        return result;
    }
    if (answer == kOpenRefused)
        result.errorText = "起動中のドアがファイルの受け取りを拒否しました (" + socketPath + ")";
    else
        result.errorText = "起動中のドアがファイルを受け取りませんでした (" + socketPath + ")";
    return result;
}

} // namespace velmora

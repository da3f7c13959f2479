#include "app/StartDoor.h"

#include "app/handoff/DoorHandOff.h"
#include "app/handoff/HandedToDoor.h"
#include "platform/ConfigDir.h"
#include "platform/Error.h"
#include "platform/Fd.h"
#include "platform/LocalSocket.h"

#include <filesystem>
#include <iostream>

namespace velmora {

int OpenInDoor(const std::vector<std::string>& files)
{
    namespace fs = std::filesystem;
    // Relative names mean the caller's current folder, which the door does not share.
    std::vector<std::string> paths;
    bool missing = false;
    for (const std::string& file : files) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(file, ec);
        if (ec || !fs::exists(absolute, ec)) {
            std::cerr << "velmora: " << file << " が見つかりません\n";
            missing = true;
            continue;
        }
        paths.push_back(absolute.string());
    }
    if (missing)
        return 1;

    std::string socketPath;
    Fd lock;
    try {
        const std::string folder = PrivateRuntimeFolder();
        const std::string configDir = ConfigDir();
        socketPath = DoorSocketPath(folder, configDir);
        // Held from "is a door there?" until the door started here listens: two callers at once
        // start one door.
        lock = LockFile(DoorLockPath(folder, configDir));
    } catch (const Error& e) {
        // No place for the socket: this door cannot be reached by others, but it still opens
        // what it was given.
        std::cerr << "velmora: " << e.what() << " (起動中のドアには渡せません)\n";
        return StartDoor(paths);
    }
    try {
        const HandOffResult result = SendToDoor(socketPath, paths);
        if (result.outcome == HandOffOutcome::Delivered) {
            std::cerr << HandedToDoorText(paths.size());
            return 0;
        }
        if (result.outcome == HandOffOutcome::Failed) {
            std::cerr << "velmora: " << result.errorText << "\n";
            return 1;
        }
    } catch (const Error& e) {
        std::cerr << "velmora: " << e.what() << "\n";
        return 1;
    }
    return StartDoor(paths, lock.Release());
}

} // namespace velmora

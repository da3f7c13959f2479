/*
 * Passes the named files to a door that is already running, or starts one with them. Every name is
 * resolved and checked before anything is sent, so a single missing file ends the call with 1 and
 * nothing is opened. After that the outcome of SendToDoor decides: Delivered gives 0, Failed gives
 * 1, and anything else falls through to StartDoor, whose result becomes the exit status.
 */
#include "app/StartDoor.h"

#include "app/handoff/DoorHandOff.h"
#include "app/handoff/HandedToDoor.h"
#include "platform/ConfigDir.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/WideText.h"

#include <iostream>
#include <windows.h>

namespace velmora {
namespace {

// The full path of a name given relative to the current folder; empty when it cannot be made.
std::string FullPath(const std::string& name)
{
    const std::wstring wide = Utf8ToWide(name);
    // Asked with no buffer, the call returns the size including the terminating null; the second
    // call returns the length without it. For C:\a.txt that is 9, then 8.
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring full(size, L'\0');
    const DWORD n = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    // A result of size or more means the buffer no longer suffices, as when the current folder
    // changed between the two calls.
    if (n == 0 || n >= size)
        return {};
    full.resize(n);
    return WideToUtf8(full);
}

} // namespace

int OpenInDoor(const std::vector<std::string>& files)
{
    // Relative names mean the caller's current folder, which the door does not share.
    std::vector<std::string> paths;
    bool missing = false;
    // Goes on after a missing file so that each one is reported.
    for (const std::string& file : files) {
        const std::string full = FullPath(file);
        if (full.empty() || !Exists(full)) {
            std::cerr << "velmora: " << file << " が見つかりません\n";
            missing = true;
            continue;
        }
        paths.push_back(full);
    }
    if (missing)
        return 1;
    try {
        const HandOffResult result = SendToDoor(DoorPipeName(ConfigDir()), paths);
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
    return StartDoor(paths);
}

} // namespace velmora

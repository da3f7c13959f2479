// velmora-door.exe: the door window. `velmora` without a command starts this program, and hands
// files to it when it runs already.
#include "app/handoff/DoorHandOff.h"
#include "platform/Arguments.h"
#include "platform/WideText.h"
#include "win32/dialogs/Dialogs.h"
#include "win32/door/DoorStart.h"
#include "win32/door/TfrmMain.h"

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// The files named on the command line, as full paths: the door's own current folder is not the
// one they were named in once they travel elsewhere.
std::vector<std::string> StartFiles(const std::vector<std::string>& arguments)
{
    std::vector<std::string> files;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring name = velmora::Utf8ToWide(arguments[i]);
        const DWORD length = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
        if (length == 0) {
            files.push_back(arguments[i]);
            continue;
        }
        std::wstring full(length, L'\0');
        full.resize(::GetFullPathNameW(name.c_str(), length, full.data(), nullptr));
        files.push_back(velmora::WideToUtf8(full));
    }
    return files;
}

int RunDoor()
{
    using namespace velmora;
    const std::vector<std::string> files = StartFiles(ProgramArguments(0, nullptr));

    // One door per configuration folder: a second start hands its files to the first and ends.
    std::string error;
    if (win32::HandToRunningDoor(files, error))
        return 0;
    if (!error.empty()) {
        // A door runs but did not take the files: no second door, and the user learns why.
        win32::ShowError(nullptr, error);
        return 1;
    }
    win32::DoorClaim claim;
    if (!claim.Claim()) {
        // Another door claimed the folder in between: it gets the files.
        if (!win32::HandToRunningDoor(files, error)) {
            win32::ShowError(nullptr, error.empty() ? "起動中のドアがファイルを受け取りませんでした" : error);
            return 1;
        }
        return 0;
    }

    win32::TfrmMain frmMain;
    frmMain.Create();
    // Files handed over by `velmora FILE...` are taken from the start, also during a first run,
    // and wait until the door takes drops.
    std::unique_ptr<DoorHandOffServer> handOff;
    try {
        handOff = std::make_unique<DoorHandOffServer>(
            win32::DoorPipeName(), [&frmMain](std::vector<std::string> paths) { frmMain.PostOpened(std::move(paths)); },
            [](const std::string& line) { std::fprintf(stderr, "velmora: %s\n", line.c_str()); });
    } catch (const std::exception& e) {
        // The door works without it; `velmora FILE...` then says that no door took the files.
        win32::ShowError(nullptr, e.what());
    }
    if (!frmMain.Start(files)) {
        if (handOff)
            handOff->Stop();
        return 0; // the first run was given up: nothing written
    }

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (frmMain.handle() && ::TranslateAcceleratorW(frmMain.handle(), frmMain.keys(), &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // No more files are taken once the door has gone.
    if (handOff)
        handOff->Stop();
    return 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    try {
        return RunDoor();
    } catch (const std::exception& e) {
        velmora::win32::ShowError(nullptr, e.what());
        return 1;
    }
}

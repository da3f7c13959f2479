#pragma once

#include "app/trust/DropsAwaitingTrust.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/ConfigFiles.h"
#include "app/upload/Settings.h"
#include "app/upload/UploadJob.h"
#include "win32/door/ClipboardPaste.h"
#include "win32/door/DoorPicture.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class UploadService;

namespace win32 {

class DoorToolTip;

// The Windows door: a 40 x 40 always-on-top picture without a taskbar button that takes dropped
// files to the active account's server. Closed while the client is disconnected, open while it is
// connected. Its menu selects the server, edits the server list, switches the copy option, copies
// a recent upload's address again, publishes what the clipboard holds, shows the about box and
// ends the program. The worker's events arrive as posted messages; nothing here waits on the
// network.
class TfrmMain {
public:
    TfrmMain();
    ~TfrmMain();
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // Makes the window, hidden, and the upload worker; throws Error when the window cannot be made.
    void Create();
    // Reads the pictures and the settings, runs the first run when no account exists, fills the
    // server menu, then shows the door and takes drops: `startFiles` first, then what was handed
    // over meanwhile. False when the first run was given up: nothing is shown or written.
    bool Start(std::vector<std::string> startFiles);

    HWND handle() const { return m_hwnd; }
    HACCEL keys() const { return m_keys; }

    // Files handed over from another thread (the hand-off server): posted to the window, dropped
    // there once the door takes drops.
    void PostOpened(std::vector<std::string> paths);

    // The files dropped on the door, as full local paths in the order they came. They are
    // uploaded on the worker thread, after any drop still running. False when the drop was not
    // taken (the reason shown).
    bool dropsDrop(std::vector<std::string> paths);

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void LoadPictures();
    void ReadSettingsFile();
    void BuildServerMenu(const std::string& wanted);
    void MenuItemClick(std::size_t index);
    void Command(UINT id);
    void mnuEditServerListClick();
    void mnuUpClick();
    void mnuPasteClick();
    void ShowMenu(POINT where);
    void RecentMenuOpens(HMENU menu);

    void Paint();
    void Dropped(HDROP drop);
    bool RereadActiveAccount();
    // Account files or the settings file changed on disk (seen by polling: Windows tells no
    // program of changes in place that it does not watch for): the server menu and the active
    // account are read again, at once or as soon as no upload runs and the menu is closed.
    void ConfigFilesChanged();
    void RereadAccounts();

    void UploadStarted();
    void UploadProgress(std::uint64_t sent, std::uint64_t total);
    void UploadStatus(const std::string& text);
    void UploadEnded(const UploadResult& result);
    void AskAboutCertificate(const UploadResult& result);
    void AskHostKey(const HostKeyQuestion& question);
    // How the drops that wait for a trust question are sent, given up and asked about here.
    DropsAwaitingTrust::Door TrustDoor();
    void ShowFailure(const std::string& message);
    void ShowAtDoor(const std::string& message);
    void ShowFailureMark(bool shown);

    // Stops the uploads and writes the settings. False when the settings file refused them (said
    // in the error box, unless the session is ending): the door then stays.
    bool FormClose(bool endingSession);
    Settings CurrentSettings() const;
    // Runs `action`; an Error is shown in the error box. False when one was thrown.
    bool Guarded(const std::function<void()>& action);

    // Posts `work` to run on the window's thread; dropped when the window is gone.
    void Post(std::function<void()> work);

    HWND m_hwnd = nullptr;
    std::atomic<HWND> m_postTo{nullptr}; // m_hwnd for other threads, null once it is gone
    HMENU m_menus = nullptr;             // the resource's menu bar; its first item is `pop`
    HMENU m_pop = nullptr;
    HMENU m_mnuServer = nullptr;
    HMENU m_recentMenu = nullptr;
    HACCEL m_keys = nullptr;
    std::vector<std::string> m_serverNames; // item i has id IDM_SERVER_FIRST + i
    std::vector<std::string> m_recent;      // the recent addresses in item order
    std::string m_remembered;
    bool m_copyOption = true;

    DoorPictures m_pictures;
    std::unique_ptr<DoorToolTip> m_tip;
    AccountInEffect m_state;
    std::unique_ptr<UploadService> m_uploads;
    ClipboardPaste m_pasted; // files made from the clipboard, until their drop ends
    DropsAwaitingTrust m_trust{TrustDoor()};

    bool m_takesDrops = false;                          // set once an account is active
    std::vector<std::vector<std::string>> m_handedOver; // files handed over before that
    bool m_uploading = false;
    bool m_failed = false;
    bool m_closed = false;
    std::uint64_t m_sent = 0;
    std::uint64_t m_total = 0;
    std::atomic<int> m_progressPixels{-1}; // last strip width posted by the worker
    bool m_statusShown = false;
    std::string m_tipBeforeStatus; // the tooltip a status line covers

    ConfigFilesState m_configState; // the configuration files as last seen
    bool m_configChanged = false;   // a change waits for the running upload or the open menu
    bool m_rereading = false;
    bool m_menuOpen = false;

    bool m_moving = false; // dragged by the left button
    POINT m_moveFrom{};    // the pointer's offset in the door
};

} // namespace win32
} // namespace velmora

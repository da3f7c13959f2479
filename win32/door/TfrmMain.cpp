#include "win32/door/TfrmMain.h"

#include "accounts/AccountStore.h"
#include "app/history/History.h"
#include "app/trust/CertificateDecision.h"
#include "app/trust/HostKeyDecision.h"
#include "app/upload/Activation.h"
#include "app/upload/DoorTexts.h"
#include "app/upload/UploadService.h"
#include "platform/ConfigDir.h"
#include "platform/Error.h"
#include "platform/WideText.h"
#include "win32/dialogs/Dialogs.h"
#include "win32/door/DoorClipboard.h"
#include "win32/door/DoorResources.h"
#include "win32/door/DoorSound.h"
#include "win32/door/DoorToolTip.h"
#include "win32/door/RecentUploadsMenu.h"

#include <windowsx.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <utility>

namespace velmora::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TfrmMain";
constexpr wchar_t kTitle[] = L"Velmora";
// Work posted from other threads (the worker, the hand-off server) to the window's.
constexpr UINT kRunPosted = WM_APP + 1;
constexpr UINT_PTR kFailureTimer = 1;
constexpr UINT kFailureMarkMs = 30000;
constexpr UINT_PTR kConfigTimer = 3;
constexpr UINT kConfigPollMs = 1000;

std::string Now() { return ClockText(std::time(nullptr)); }

} // namespace

TfrmMain::TfrmMain() = default;

TfrmMain::~TfrmMain()
{
    // Join the worker before the window its events point at goes away.
    if (m_uploads)
        m_uploads->Stop();
    m_tip.reset();
    if (m_hwnd)
        ::DestroyWindow(m_hwnd);
    if (m_menus)
        ::DestroyMenu(m_menus);
}

void TfrmMain::Create()
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TfrmMain::WndProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassExW(&windowClass);
    // No taskbar button (a tool window), above all others, and layered so that it can be drawn
    // without a frame on any desktop.
    m_hwnd = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED, kClassName, kTitle, WS_POPUP, 0, 0,
                               kDoorSize, kDoorSize, nullptr, nullptr, instance, this);
    if (!m_hwnd)
        throw Error("ドアのウィンドウを作れません: " + SystemErrorText(::GetLastError()));
    ::SetLayeredWindowAttributes(m_hwnd, 0, 255, LWA_ALPHA);
    m_postTo = m_hwnd;

    m_menus = ::LoadMenuW(instance, MAKEINTRESOURCEW(IDR_DOOR_MENU));
    m_pop = ::GetSubMenu(m_menus, 0);
    m_mnuServer = ::GetSubMenu(m_pop, 0);
    m_recentMenu = ::GetSubMenu(m_pop, 4);
    m_keys = ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_DOOR_KEYS));
    m_tip = std::make_unique<DoorToolTip>(m_hwnd);

    // The worker's events arrive on its own thread; each is posted to the window's.
    UploadQueue::Events events;
    events.started = [this] { Post([this] { UploadStarted(); }); };
    events.connectedChanged = [this](bool) { Post([this] { ::InvalidateRect(m_hwnd, nullptr, FALSE); }); };
    events.progress = [this](std::uint64_t sent, std::uint64_t total) {
        const int pixels = total ? static_cast<int>(sent * kDoorSize / total) : 0;
        if (m_progressPixels.exchange(pixels) != pixels)
            Post([this, sent, total] { UploadProgress(sent, total); });
    };
    events.status = [this](const std::string& text) { Post([this, text] { UploadStatus(text); }); };
    events.finished = [this](const UploadResult& result) { Post([this, result] { UploadEnded(result); }); };
    m_uploads = std::make_unique<UploadService>(m_state, std::move(events));
}

bool TfrmMain::Start(std::vector<std::string> startFiles)
{
    // 1. The pictures; where none is found or one is unreadable, the built-in copy, and the
    //    preparation goes on.
    LoadPictures();
    // 2. The settings file.
    Guarded([this] { ReadSettingsFile(); });
    // 3. The accounts and, without any, the first run (which makes the folder when it saves one).
    bool listed = false;
    if (!Guarded([&] { listed = RunFirstAccount(nullptr); }) || !listed)
        return false;
    // 4. The server submenu, activating the remembered or the first server.
    Guarded([this] { BuildServerMenu(m_remembered); });
    // Shown active: a window that never was active is left to itself by Wine (no window manager
    // state, so no "above" and no "skip taskbar" for it).
    ::ShowWindow(m_hwnd, SW_SHOW);
    ::SetForegroundWindow(m_hwnd);
    // 5. Last, so no drop can arrive before an account is active; files handed over meanwhile go
    //    now, in their order.
    ::DragAcceptFiles(m_hwnd, TRUE);
    m_takesDrops = true;
    if (!startFiles.empty())
        m_handedOver.insert(m_handedOver.begin(), std::move(startFiles));
    for (std::vector<std::string>& files : std::exchange(m_handedOver, {}))
        dropsDrop(std::move(files));
    // 6. From now on the door follows what the command line or another program changes.
    m_configState = ConfigFilesNow();
    ::SetTimer(m_hwnd, kConfigTimer, kConfigPollMs, nullptr);
    return true;
}

void TfrmMain::LoadPictures()
{
    for (const std::string& problem : m_pictures.Load())
        if (!problem.empty())
            ShowError(nullptr, problem);
}

void TfrmMain::ReadSettingsFile()
{
    // A refused file still leaves the door in its default place, then says why.
    std::string refused;
    const Settings settings = ReadSettings(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), &refused);
    m_remembered = settings.currentServer;
    m_copyOption = settings.copyUrlAfterUpload;
    m_state.setCopyOption(m_copyOption);
    ::CheckMenuItem(m_pop, IDM_UP, MF_BYCOMMAND | (m_copyOption ? MF_CHECKED : MF_UNCHECKED));
    ::SetWindowPos(m_hwnd, nullptr, settings.windowLeft, settings.windowTop, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!refused.empty())
        throw Error(refused);
}

void TfrmMain::BuildServerMenu(const std::string& wanted)
{
    while (::GetMenuItemCount(m_mnuServer) > 0)
        ::DeleteMenu(m_mnuServer, 0, MF_BYPOSITION);
    m_serverNames.clear();
    const std::vector<std::string> names = ListAccountNames();
    // The caption is the name as it stands; the item's index finds the name itself.
    for (const std::string& name : names) {
        if (IDM_SERVER_FIRST + m_serverNames.size() > IDM_SERVER_LAST)
            break;
        ::AppendMenuW(m_mnuServer, MF_STRING, IDM_SERVER_FIRST + m_serverNames.size(), Utf8ToWide(name).c_str());
        m_serverNames.push_back(name);
    }
    if (m_serverNames.empty())
        return;
    for (std::size_t i = 0; i < m_serverNames.size(); ++i) {
        if (m_serverNames[i] == wanted) {
            MenuItemClick(i);
            return;
        }
    }
    MenuItemClick(0);
}

void TfrmMain::MenuItemClick(std::size_t index)
{
    bool activated = false;
    Guarded([&] { activated = ActivateAccount(m_state, m_serverNames.at(index)); });
    // A vanished file or unreadable credentials change nothing, the check mark included.
    if (!activated)
        return;
    const UINT last = static_cast<UINT>(IDM_SERVER_FIRST + m_serverNames.size() - 1);
    ::CheckMenuRadioItem(m_mnuServer, IDM_SERVER_FIRST, last, static_cast<UINT>(IDM_SERVER_FIRST + index),
                         MF_BYCOMMAND);
}

void TfrmMain::Command(UINT id)
{
    if (id >= IDM_SERVER_FIRST && id < IDM_SERVER_FIRST + m_serverNames.size()) {
        MenuItemClick(id - IDM_SERVER_FIRST);
        return;
    }
    if (id >= IDM_RECENT_FIRST && id <= IDM_RECENT_LAST) {
        const std::size_t index = id - IDM_RECENT_FIRST;
        if (index < m_recent.size() && PutTextOnClipboard(m_hwnd, m_recent[index]))
            m_tip->SetText(CopiedAgainText(m_recent[index], Now()));
        return;
    }
    switch (id) {
    case IDM_EDIT_SERVER_LIST:
        mnuEditServerListClick();
        break;
    case IDM_UP:
        mnuUpClick();
        break;
    case IDM_PASTE:
        mnuPasteClick();
        break;
    case IDM_ABOUT:
        ShowAbout(m_hwnd);
        break;
    case IDM_EXIT:
        ::PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void TfrmMain::mnuEditServerListClick()
{
    ShowAccountList(m_hwnd);
    // The active account stays when it is still listed, read again from its file; else the first.
    Guarded([this] { BuildServerMenu(m_state.name()); });
}

void TfrmMain::mnuUpClick()
{
    m_copyOption = !m_copyOption;
    ::CheckMenuItem(m_pop, IDM_UP, MF_BYCOMMAND | (m_copyOption ? MF_CHECKED : MF_UNCHECKED));
    // The worker reads the option through the state.
    m_state.setCopyOption(m_copyOption);
}

void TfrmMain::mnuPasteClick()
{
    if (!m_takesDrops)
        return;
    Guarded([this] {
        const PasteResult pasted = m_pasted.Take(m_hwnd);
        if (!pasted.ok || pasted.paths.empty()) {
            ShowAtDoor(pasted.message); // nothing is sent
            return;
        }
        if (!dropsDrop(pasted.paths))
            m_pasted.Release(pasted.paths);
    });
}

void TfrmMain::ShowMenu(POINT where)
{
    // The door must be the foreground window, or the menu would not close when clicked beside it.
    ::SetForegroundWindow(m_hwnd);
    m_menuOpen = true;
    const UINT id = static_cast<UINT>(
        ::TrackPopupMenuEx(m_pop, TPM_RIGHTBUTTON | TPM_RETURNCMD, where.x, where.y, m_hwnd, nullptr));
    ::PostMessageW(m_hwnd, WM_NULL, 0, 0);
    m_menuOpen = false;
    if (id)
        Command(id);
    if (m_configChanged)
        Post([this] { ConfigFilesChanged(); });
}

void TfrmMain::RecentMenuOpens(HMENU menu)
{
    std::vector<std::string> recent;
    if (Guarded([&] { recent = FillRecentUploadsMenu(menu, HistoryPath(), IDM_RECENT_FIRST); }))
        m_recent = std::move(recent);
}

void TfrmMain::PostOpened(std::vector<std::string> paths)
{
    Post([this, paths = std::move(paths)]() mutable {
        if (m_takesDrops)
            dropsDrop(std::move(paths));
        else
            m_handedOver.push_back(std::move(paths));
    });
}

void TfrmMain::Post(std::function<void()> work)
{
    auto* posted = new std::function<void()>(std::move(work));
    HWND target = m_postTo;
    if (!target || !::PostMessageW(target, kRunPosted, 0, reinterpret_cast<LPARAM>(posted)))
        delete posted;
}

void TfrmMain::Dropped(HDROP drop)
{
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        const UINT got = ::DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(got);
        if (!path.empty())
            paths.push_back(WideToUtf8(path));
    }
    ::DragFinish(drop);
    if (!paths.empty())
        dropsDrop(std::move(paths));
}

bool TfrmMain::dropsDrop(std::vector<std::string> paths)
{
    // Changes made elsewhere count from the next drop: a drop that waits behind a running upload
    // takes what the change brought when that upload ends.
    if (!m_uploading && !RereadActiveAccount())
        return false;
    // While the active account's trust question is open, its drops wait for the answer.
    if (m_trust.Hold(m_state.name(), paths))
        return true;
    m_uploads->Enqueue(std::move(paths));
    return true;
}

bool TfrmMain::RereadActiveAccount()
{
    bool present = false;
    if (!Guarded([&] { present = ActivateAccount(m_state, m_state.name()); }))
        return false;
    if (!present && !m_rereading)
        RereadAccounts(); // removed meanwhile: the server menu as the folder is now
    return true;
}

void TfrmMain::ConfigFilesChanged()
{
    // The running upload keeps the account it started with; the open menu keeps its items.
    if (m_uploading || m_rereading || m_menuOpen) {
        m_configChanged = true;
        return;
    }
    RereadAccounts();
}

void TfrmMain::RereadAccounts()
{
    m_configChanged = false;
    m_rereading = true; // an error box shown meanwhile runs its own message loop
    // The same rule as after editing the server list: the active account stays when still listed,
    // read again from its file.
    Guarded([this] { BuildServerMenu(m_state.name()); });
    m_rereading = false;
    if (m_configChanged)
        Post([this] { ConfigFilesChanged(); });
}

void TfrmMain::UploadStarted()
{
    ShowFailureMark(false);
    m_uploading = true;
    m_sent = 0;
    m_total = 0;
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void TfrmMain::UploadProgress(std::uint64_t sent, std::uint64_t total)
{
    m_sent = sent;
    m_total = total;
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void TfrmMain::UploadStatus(const std::string& text)
{
    // The strip stays where it was; the tooltip says why nothing moves, until the wait is over.
    if (!text.empty()) {
        if (!m_statusShown)
            m_tipBeforeStatus = m_tip->text();
        m_statusShown = true;
        m_tip->SetText(text);
        return;
    }
    if (m_statusShown)
        m_tip->SetText(m_tipBeforeStatus);
    m_statusShown = false;
}

void TfrmMain::UploadEnded(const UploadResult& result)
{
    m_uploading = false;
    m_progressPixels = -1;
    m_statusShown = false;
    // The drop is over unless it waits for a trust decision: what was pasted for it goes.
    if (!result.certificate && !result.hostKey)
        m_pasted.Release(result.dropped);
    ::InvalidateRect(m_hwnd, nullptr, FALSE); // the client is disconnected now: the closed door
    if (m_closed)
        return;
    if (m_configChanged)
        ConfigFilesChanged();
    if (!result.ok) {
        // No box and no sound; the red mark and the reason at the door say it. A refusal over
        // trust asks instead, once per account: a drop refused while the question is open waits
        // for its answer.
        if (result.certificate || result.hostKey) {
            m_tip->SetText(AtDoorText(result.message, Now()));
            m_trust.Refused(
                result, [this](const UploadResult& refused) { AskAboutCertificate(refused); },
                [this](const HostKeyQuestion& question) { AskHostKey(question); });
            return;
        }
        ShowFailure(result.message);
        return;
    }
    Guarded([] { PlayCompletionSound(AccountDir()); });
    if (m_copyOption)
        PutTextOnClipboard(m_hwnd, result.addressText);
    m_tip->SetText(UploadDoneText(result, Now()));
}

void TfrmMain::AskAboutCertificate(const UploadResult& result)
{
    const bool active = m_state.name() == result.account;
    const std::string host = active ? m_state.connection().host : result.certificate->host();
    CertificateAnswer answer{};
    std::string value;
    bool trusted = false;
    if (win32::AskCertificate(m_hwnd, result.account, host, *result.certificate, answer, value))
        Guarded([&] {
            StoreCertificateDecision(result.account, answer, value);
            trusted = true;
        });
    // Every drop refused or held meanwhile goes again at once; nothing of them was stored.
    m_trust.Answered(result.account, trusted);
}

void TfrmMain::AskHostKey(const HostKeyQuestion& question)
{
    const HostKeyDecision decision(question);
    bool trusted = false;
    if (win32::AskHostKey(m_hwnd, decision))
        Guarded([&] { trusted = decision.Trust(); });
    m_trust.Answered(question.account, trusted);
}

DropsAwaitingTrust::Door TfrmMain::TrustDoor()
{
    DropsAwaitingTrust::Door door;
    door.accountInEffect = [this] { return m_state.name(); };
    door.activate = [this](const std::string& account) { return ActivateAccount(m_state, account); };
    door.enqueue = [this](const DropsAwaitingTrust::Drop& drop) { m_uploads->Enqueue(drop); };
    door.release = [this](const DropsAwaitingTrust::Drop& drop) { m_pasted.Release(drop); };
    door.showFailure = [this](const std::string& text) { ShowFailure(text); };
    door.post = [this](std::function<void()> ask) { Post(std::move(ask)); };
    door.guard = [this](const std::function<void()>& action) { Guarded(action); };
    door.closed = [this] { return m_closed; };
    return door;
}

void TfrmMain::ShowFailure(const std::string& message)
{
    ShowFailureMark(true);
    ShowAtDoor(message);
}

void TfrmMain::ShowAtDoor(const std::string& message)
{
    m_tip->SetText(AtDoorText(message, Now()));
    m_tip->ShowNow();
}

void TfrmMain::ShowFailureMark(bool shown)
{
    // A later failure shows it for the whole time again; the next drop's start takes it away.
    if (shown)
        ::SetTimer(m_hwnd, kFailureTimer, kFailureMarkMs, nullptr);
    else
        ::KillTimer(m_hwnd, kFailureTimer);
    if (m_failed != shown) {
        m_failed = shown;
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
    }
}

void TfrmMain::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hwnd, &paint);
    // Drawn off screen first: the strip moves often, and the door must not flicker.
    HDC buffer = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, kDoorSize, kDoorSize);
    HGDIOBJ old = ::SelectObject(buffer, bitmap);
    DoorView view;
    view.picture = m_uploads && m_uploads->IsConnected() ? kDoorOpen : kDoorClosed;
    view.uploading = m_uploading;
    view.sent = m_sent;
    view.total = m_total;
    view.failed = m_failed;
    PaintDoor(buffer, m_pictures, view);
    ::BitBlt(dc, 0, 0, kDoorSize, kDoorSize, buffer, 0, 0, SRCCOPY);
    ::SelectObject(buffer, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(buffer);
    ::EndPaint(m_hwnd, &paint);
}

bool TfrmMain::FormClose(bool endingSession)
{
    // 1. Disconnect: a running upload ends at once; waiting drops are forgotten.
    m_uploads->Stop();
    // 2. The settings, in the file's order. A failure keeps the door open, unless the session is
    //    ending: then nobody could answer.
    if (endingSession) {
        try {
            WriteSettings(CurrentSettings());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora: %s\n", e.what());
        }
        return true;
    }
    return Guarded([this] { WriteSettings(CurrentSettings()); });
}

Settings TfrmMain::CurrentSettings() const
{
    Settings settings;
    RECT where{};
    ::GetWindowRect(m_hwnd, &where);
    settings.windowLeft = where.left;
    settings.windowTop = where.top;
    settings.copyUrlAfterUpload = m_copyOption;
    settings.currentServer = m_state.name();
    return settings;
}

bool TfrmMain::Guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        ShowError(m_hwnd && ::IsWindowVisible(m_hwnd) ? m_hwnd : nullptr, e.what());
        return false;
    }
}

LRESULT CALLBACK TfrmMain::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* door = reinterpret_cast<TfrmMain*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!door || !door->m_hwnd)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    // No exception may cross the system's frames: what a handler did not catch is said in the box.
    try {
        return door->Handle(message, wParam, lParam);
    } catch (const std::exception& e) {
        ShowError(hwnd, e.what());
        return 0;
    }
}

LRESULT TfrmMain::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kRunPosted: {
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
        if (!m_closed)
            (*work)();
        return 0;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        // Moved by hand: the same everywhere, with or without a window manager to ask.
        m_moving = true;
        m_moveFrom = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::SetCapture(m_hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_moving && (wParam & MK_LBUTTON)) {
            POINT pointer;
            ::GetCursorPos(&pointer);
            ::SetWindowPos(m_hwnd, nullptr, pointer.x - m_moveFrom.x, pointer.y - m_moveFrom.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (m_moving) {
            m_moving = false;
            if (message == WM_LBUTTONUP)
                ::ReleaseCapture();
        }
        return 0;
    case WM_CONTEXTMENU: {
        POINT where{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (lParam == -1) { // the menu key: below the door
            RECT door;
            ::GetWindowRect(m_hwnd, &door);
            where = POINT{door.left, door.bottom};
        }
        ShowMenu(where);
        return 0;
    }
    case WM_INITMENUPOPUP:
        if (reinterpret_cast<HMENU>(wParam) == m_recentMenu)
            RecentMenuOpens(m_recentMenu);
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wParam));
        return 0;
    case WM_DROPFILES:
        Dropped(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kFailureTimer)
            ShowFailureMark(false);
        else if (wParam == DoorToolTip::kHideTimer)
            m_tip->Hide();
        else if (wParam == kConfigTimer) {
            ConfigFilesState now = ConfigFilesNow();
            if (now != m_configState) {
                m_configState = std::move(now);
                ConfigFilesChanged();
            }
        }
        return 0;
    case WM_CLOSE:
        if (!m_closed && FormClose(false)) {
            m_closed = true;
            ::DestroyWindow(m_hwnd);
        }
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends: as the menu's exit, but nobody is left to answer a box.
        if (wParam && !m_closed) {
            FormClose(true);
            m_closed = true;
        }
        return 0;
    case WM_DESTROY:
        m_postTo = nullptr;
        m_hwnd = nullptr;
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

} // namespace velmora::win32

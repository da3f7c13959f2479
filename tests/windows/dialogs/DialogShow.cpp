// Opens one of the door's dialogs on its own, with the configuration folder of VELMORA_HOME, so a
// script can look at it, answer it with the keyboard and check what it wrote. Prints the outcome
// (what the dialog returned) on standard output when it closed. With DIALOG_SHOW_DOOR=X,Y a
// stand-in for the door (a 40 x 40 always-on-top window of the door's class) stands there and
// owns the dialog.
//   dialog_show.exe about|first-run|account-list|error|certificate|certificate-name|certificate-changed|
//                   host-key|host-key-changed
#include "app/trust/HostKeyDecision.h"
#include "platform/Error.h"
#include "platform/WideText.h"
#include "win32/dialogs/Dialogs.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace velmora;

// The fingerprint of the certificate being presented. It has to differ from the pinned one in
// Refusal, or the changed-certificate dialog would show two equal values.
const char* const kPin =
    "3F:9A:0C:11:D2:4B:7E:88:A1:05:6C:CE:20:9B:34:F7:55:E0:1D:8A:C3:72:49:BE:0F:66:D8:13:A7:2C:94:5B";

// Builds the error a refused certificate would give, without any connection, so the dialog can be
// opened for a chosen problem. Only PinChanged also gets an earlier fingerprint to set against the
// presented one.
CertificateError Refusal(CertificateProblem problem)
{
    CertificateFacts facts;
    facts.subject = "CN=sv1234.hosting.example";
    // Neither name covers ftp.example.jp, the host asked for below, which is what the OtherName
    // case needs.
    facts.names = {"sv1234.hosting.example", "*.hosting.example"};
    facts.issuer = "CN=Example Hosting CA, O=Example";
    facts.notBefore = "2026-01-01 00:00:00 UTC";
    facts.notAfter = "2027-01-01 00:00:00 UTC";
    facts.sha256 = kPin;
    const std::string pinned = problem == CertificateProblem::PinChanged
                                   ? "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:"
                                     "AA:BB:CC:DD:EE:FF"
                                   : "";
    return CertificateError(ProblemText(problem), problem, facts, "ftp.example.jp", pinned);
}

HWND g_owner = nullptr;

// The door's stand-in: its class and size are what the dialogs know the door by.
HWND MakeDoor(const std::string& where)
{
    int x = 0;
    int y = 0;
    // Both numbers have to be read: "120,80" gives 2 and goes on, "120" gives 1 and throws.
    // Negative positions are accepted, as a screen left of the main one has them.
    if (std::sscanf(where.c_str(), "%d,%d", &x, &y) != 2)
        throw Error("DIALOG_SHOW_DOOR is not X,Y: " + where);
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    type.lpszClassName = L"TfrmMain";
    RegisterClassW(&type);
    // A popup without a frame makes 40 x 40 the size of the whole window, and the tool window
    // style keeps it off the taskbar.
    const HWND door = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"TfrmMain", L"door-stand-in", WS_POPUP, x, y,
                                      40, 40, nullptr, nullptr, type.hInstance, nullptr);
    if (!door)
        throw Error("no stand-in door: " + SystemErrorText(GetLastError()));
    // Shown without being activated, so the keyboard focus is left for the dialog. UpdateWindow
    // paints it at once, because no message loop runs until a dialog brings its own.
    ShowWindow(door, SW_SHOWNOACTIVATE);
    UpdateWindow(door);
    return door;
}

int AskAboutCertificate(CertificateProblem problem)
{
    // Both start with a defined value, so the line printed below is well defined even when the
    // dialog is closed without filling them.
    CertificateAnswer answer{};
    std::string value;
    const bool trusted =
        win32::AskCertificate(g_owner, "ぼくのサーバー", "ftp.example.jp:990", Refusal(problem), answer, value);
    // The answer goes to standard output only. The exit status is 0 for a refusal as well, so a
    // script has to read trusted= to tell the two apart.
    std::printf("trusted=%d answer=%d value=%s\n", trusted ? 1 : 0, static_cast<int>(answer), value.c_str());
    return 0;
}

int AskAboutHostKey(HostKeyError::Kind kind)
{
    HostKeyQuestion question;
    question.kind = kind;
    question.account = "ぼくのサーバー";
    question.host = "sftp.example.jp:2222";
    question.presented = {"ssh-ed25519", "SHA256:jz0QHQ5x4cG1fP2kXh6P9Y1h3o4u1oGk0JxH7kq4J0U"};
    // Only a changed key has an earlier fingerprint to compare with; for an unknown host the field
    // keeps its default.
    if (kind == HostKeyError::Kind::Changed)
        question.stored = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    const bool trusted = win32::AskHostKey(g_owner, HostKeyDecision(question));
    std::printf("trusted=%d\n", trusted ? 1 : 0);
    return 0;
}

// Opens the dialog of that name and returns the exit status for the process: 0 once it was shown,
// whatever was answered, and 2 for a name it does not know. Dialogs with a result print it and
// return from their own branch; the others fall through to the common "closed" line.
int Show(const std::string& which)
{
    if (which == "about") {
        win32::ShowAbout(g_owner);
    } else if (which == "first-run") {
        std::printf("first-run=%d\n", win32::RunFirstAccount(g_owner) ? 1 : 0);
        return 0;
    } else if (which == "account-list") {
        win32::ShowAccountList(g_owner);
    } else if (which == "error") {
        win32::ShowError(g_owner, "ftp.example.jp に接続できません");
    } else if (which == "certificate") {
        return AskAboutCertificate(CertificateProblem::NotTrusted);
    } else if (which == "certificate-name") {
        return AskAboutCertificate(CertificateProblem::OtherName);
    } else if (which == "certificate-changed") {
        return AskAboutCertificate(CertificateProblem::PinChanged);
    } else if (which == "host-key") {
        return AskAboutHostKey(HostKeyError::Kind::Unknown);
    } else if (which == "host-key-changed") {
        return AskAboutHostKey(HostKeyError::Kind::Changed);
    } else {
        std::fprintf(stderr, "dialog_show: no dialog called %s\n", which.c_str());
        return 2;
    }
    std::printf("closed\n");
    return 0;
}

} // namespace

// Exit status 2 means a wrong call, 1 an exception and 0 a dialog that was shown. The wide entry
// point receives the argument as UTF-16, which is turned into UTF-8 for Show.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_show DIALOG\n");
        return 2;
    }
    try {
        // Made before the dialog opens, because the owner is passed when it is created. A
        // malformed position throws and ends in the handler below with status 1. The window is not
        // destroyed here; it goes with the process.
        if (const char* door = std::getenv("DIALOG_SHOW_DOOR"))
            g_owner = MakeDoor(door);
        const int status = Show(WideToUtf8(argv[1]));
        std::fflush(stdout);
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dialog_show: %s\n", e.what());
        return 1;
    }
}

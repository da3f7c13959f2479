#pragma once

#include "app/trust/DropsAwaitingTrust.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Settings.h"
#include "app/upload/UploadJob.h"

#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QActionGroup;
class QDialog;
class QMenu;

namespace Ui {
class TfrmMain;
}

namespace velmora {

class CompletionSound;
class ConfigWatch;
class FailureMark;
class RecentUploadsMenu;
class PasteFolder;
class ShowAfterKeys;
class UploadService;

// The door: a 40 x 40 always-on-top picture that takes dropped files to the active account's
// server. Closed while the FTP client is disconnected, open while it is connected. Its right-click
// menu `pop` selects the server, edits the server list, switches the copy option, copies a recent
// upload's address again, publishes what the clipboard holds, shows the about box and ends the
// program.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The first run was given up: the door must not be shown and nothing is written.
    bool startCancelled() const { return m_startCancelled; }

    // The forms the program entry creates after the door.
    void setAboutBox(QDialog* frmAbout) { m_frmAbout = frmAbout; }
    void setAccountList(QDialog* frmAccountList) { m_frmAccountList = frmAccountList; }
    // Makes those forms when the menu first asks for one: the door's first view needs neither.
    void setFormMaker(std::function<void()> makeForms) { m_makeForms = std::move(makeForms); }

    // Fills the empty `mnuServer` from the account folder and activates the remembered server,
    // or the first one when it is not listed.
    void BuildServerMenu(const std::string& wanted);

    // The files dropped on the door, as full local paths in the order the drag source gave them.
    // They are uploaded on the worker thread, after any drop still running. False when the drop
    // was not taken (the reason shown).
    bool dropsDrop(const QStringList& names);

    AccountInEffect& state() { return m_state; }
    UploadService& uploads() { return *m_uploads; }
    QMenu* pop() const { return m_pop; }
    QMenu* mnuServer() const { return m_mnuServer; }
    QPixmap picture(int index) const { return ilIcon[index]; }
    bool uploading() const { return m_uploading; }
    const FailureMark& failureMark() const { return *m_failureMark; }

    // The session ends (logout, a signal to end): as the menu's exit, but nobody is left to
    // answer a box, so a settings file that cannot be written is told on standard error and the
    // door closes all the same.
    void EndSession();
    // Writes the settings as they are now, the door staying open (the session manager may still
    // cancel the logout). False, with the reason on standard error, when the file was refused.
    bool SaveSettingsQuietly();

signals:
    // A successful upload started its sound (the file played).
    void soundRequested(const QUrl& sound);
    // A drop ended; the window has already done what follows it.
    void uploadFinished(bool ok, const QString& message);
    // The door has closed and written its settings: the program can end.
    void closed();

public slots:
    void MenuItemClick(QAction* item);
    void mnuEditServerListClick();
    void mnuUpClick();
    // What the clipboard holds is published as a drop of it would be (also Ctrl+V on the door).
    void mnuPasteClick();
    void mnuAboutClick();
    void mnuExitClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void LoadPictures();
    void ReadSettingsFile();
    bool FormClose();
    QPoint DoorPosition() const;
    void UploadStarted();
    void UploadProgress(quint64 sent, quint64 total);
    void UploadStatus(const QString& text);
    void UploadEnded(const UploadResult& result);
    // A secure drop refused over the server's certificate: asks, stores the decision, sends it again.
    void AskAboutCertificate(const UploadResult& result);
    // An SFTP server's untrusted host key: asks, stores the key when told to, sends the drop again.
    void AskHostKey(const HostKeyQuestion& question);
    // Account files or the settings file changed on disk: the server menu and the active account
    // are read again, at once or as soon as no upload runs and the menu is closed.
    void ConfigFilesChanged();
    void RereadAccounts();
    // Before a drop is sent: the active account as its file holds it now. False when the file can
    // no longer be used (the reason shown); the drop is then not sent.
    bool RereadActiveAccount();
    // How the drops that wait for a trust question are sent, given up and asked about here.
    DropsAwaitingTrust::Door TrustDoor();
    // A drop that stored nothing more: the red mark, and the reason shown at the door at once.
    void ShowFailure(const QString& message);
    // The message as the door's tooltip, shown at once.
    void ShowAtDoor(const QString& message);
    void ShowToolTipNow();
    Settings CurrentSettings() const;

    std::unique_ptr<Ui::TfrmMain> ui;
    QMenu* m_pop = nullptr;
    QMenu* m_mnuServer = nullptr;
    QActionGroup* m_serverGroup = nullptr;
    QAction* m_checkedServer = nullptr;
    QDialog* m_frmAbout = nullptr;
    QDialog* m_frmAccountList = nullptr;
    std::function<void()> m_makeForms;

    std::array<QPixmap, 2> ilIcon;
    std::string m_remembered;
    bool m_startCancelled = false;

    AccountInEffect m_state;
    std::unique_ptr<UploadService> m_uploads;
    CompletionSound* m_sound = nullptr;
    bool m_uploading = false;
    ConfigWatch* m_configWatch = nullptr;
    bool m_configChanged = false; // a change waits for the running upload or the open menu
    bool m_rereading = false;
    FailureMark* m_failureMark = nullptr;
    RecentUploadsMenu* m_recent = nullptr;
    std::unique_ptr<PasteFolder> m_pasted; // files made from the clipboard, until their drop ends
    ShowAfterKeys* m_tipAfterKeys = nullptr;
    DropsAwaitingTrust m_trust{TrustDoor()};
    bool m_endingSession = false;
    bool m_closed = false; // settings written, uploads stopped: the program is ending
    quint64 m_sent = 0;
    quint64 m_total = 0;
    std::atomic<int> m_progressPixels{-1}; // last bar width posted by the worker
    QString m_tooltipBeforeStatus;         // the tooltip a status line covers (null: none shown)

    bool m_manualMove = false; // the window system refused to move the door
    QPoint m_moveOffset;
};

} // namespace velmora

#pragma once

#include "app/upload/AccountInEffect.h"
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
class UploadService;

// The door: a 40 x 40 always-on-top picture that takes dropped files to the active account's
// server. Closed while the FTP client is disconnected, open while it is connected. Its right-click
// menu `pop` selects the server, edits the server list, switches the copy option, shows the about
// box and ends the program.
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
    // They are uploaded on the worker thread, after any drop still running.
    void dropsDrop(const QStringList& names);

    AccountInEffect& state() { return m_state; }
    UploadService& uploads() { return *m_uploads; }
    QMenu* pop() const { return m_pop; }
    QMenu* mnuServer() const { return m_mnuServer; }
    QPixmap picture(int index) const { return ilIcon[index]; }
    bool uploading() const { return m_uploading; }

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
    bool m_askingAboutCertificate = false;
    quint64 m_sent = 0;
    quint64 m_total = 0;
    std::atomic<int> m_progressPixels{-1}; // last bar width posted by the worker
    QString m_tooltipBeforeStatus;         // the tooltip a status line covers (null: none shown)

    bool m_manualMove = false; // the window system refused to move the door
    QPoint m_moveOffset;
};

} // namespace velmora

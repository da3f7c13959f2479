#include "gui/door/TfrmMain.h"

#include "accounts/AccountStore.h"
#include "app/history/History.h"
#include "app/trust/CertificateDecision.h"
#include "app/trust/HostKeyDecision.h"
#include "app/upload/Activation.h"
#include "app/upload/DoorTexts.h"
#include "app/upload/Settings.h"
#include "app/upload/UploadService.h"
#include "gui/accounts/FirstAccountFlow.h"
#include "gui/accounts/TfrmAccountList.h"
#include "gui/door/CompletionSound.h"
#include "gui/door/ConfigWatch.h"
#include "gui/door/DialogPlacement.h"
#include "gui/door/DoorPictures.h"
#include "gui/door/FailureMark.h"
#include "gui/door/PasteFolder.h"
#include "gui/door/PasteFromClipboard.h"
#include "gui/door/RecentUploadsMenu.h"
#include "gui/door/ScreenPixels.h"
#include "gui/door/ShowAfterKeys.h"
#include "gui/door/TfrmCertificate.h"
#include "gui/door/TfrmHostKey.h"
#include "gui/door/X11Window.h"
#include "gui/widgets/Guarded.h"
#include "platform/ConfigDir.h"
#include "platform/Error.h"
#include "ui_TfrmMain.h"

#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <exception>

namespace velmora {

namespace {

constexpr int kDoorSize = 40;
constexpr int kProgressHeight = 3;

// The local paths among dropped URLs, in their order; anything not a local file is left out.
QStringList LocalPaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

// The address text holds CR LF line ends; the clipboard gets the platform's own (Qt turns "\n"
// back into CR LF where the platform wants it).
QString ClipboardText(const std::string& addressText)
{
    QString text = QString::fromStdString(addressText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string Now() { return ClockText(std::time(nullptr)); }

// A trust question is modal to itself alone and stands beside the door, above other windows: the
// door stays free and in sight to take the drops that will wait for its answer.
int AskBesideTheDoor(QDialog& question, const QRect& door, const QScreen* screen)
{
    question.setWindowModality(Qt::WindowModal);
    question.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    question.adjustSize();
    if (screen)
        question.move(BesideDoor(question.frameSize(), door, screen->availableGeometry()));
    return question.exec();
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TfrmMain>())
{
    setObjectName(QStringLiteral("frmMain"));
    ui->setupUi(this);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // The door is never the active window, and its tooltip tells the last upload's result.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    // `pop`, in its fixed order.
    m_pop = new QMenu(this);
    m_pop->setObjectName(QStringLiteral("pop"));
    m_mnuServer = new QMenu(QStringLiteral("サーバー設定(&S)"), this);
    m_mnuServer->setObjectName(QStringLiteral("mnuServerMenu"));
    m_mnuServer->menuAction()->setObjectName(QStringLiteral("mnuServer"));
    m_pop->addMenu(m_mnuServer);
    m_pop->addAction(ui->mnuEditServerList);
    m_pop->addSeparator()->setObjectName(QStringLiteral("N2"));
    m_pop->addAction(ui->mnuUp);
    m_recent = new RecentUploadsMenu(HistoryPath(), this);
    m_pop->addMenu(m_recent->menu());
    m_pop->addAction(ui->mnuPaste);
    m_pop->addAction(ui->mnuAbout);
    m_pop->addAction(ui->mnuExit);
    m_serverGroup = new QActionGroup(this);
    m_serverGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);

    connect(m_serverGroup, &QActionGroup::triggered, this, &TfrmMain::MenuItemClick);
    connect(ui->mnuEditServerList, &QAction::triggered, this, &TfrmMain::mnuEditServerListClick);
    connect(ui->mnuUp, &QAction::triggered, this, &TfrmMain::mnuUpClick);
    connect(ui->mnuPaste, &QAction::triggered, this, &TfrmMain::mnuPasteClick);
    addAction(ui->mnuPaste); // its shortcut works on the door, not only in the open menu
    connect(ui->mnuAbout, &QAction::triggered, this, &TfrmMain::mnuAboutClick);
    connect(ui->mnuExit, &QAction::triggered, this, &TfrmMain::mnuExitClick);
    connect(m_recent, &RecentUploadsMenu::copied, this, [this](const QString& address) {
        setToolTip(QString::fromStdString(CopiedAgainText(address.toStdString(), Now())));
    });

    m_sound = new CompletionSound(this);
    m_failureMark = new FailureMark(FailureMark::kDefaultMs, this);
    m_pasted = std::make_unique<PasteFolder>();
    m_tipAfterKeys = new ShowAfterKeys([this] { ShowToolTipNow(); }, this);
    connect(m_failureMark, &FailureMark::changed, this, qOverload<>(&QWidget::update));

    // The worker's events arrive on its own thread; each is posted to the door's.
    UploadQueue::Events events;
    events.started = [this] { QMetaObject::invokeMethod(this, [this] { UploadStarted(); }); };
    events.connectedChanged = [this](bool) { QMetaObject::invokeMethod(this, [this] { update(); }); };
    events.progress = [this](std::uint64_t sent, std::uint64_t total) {
        const int pixels = total ? static_cast<int>(sent * kDoorSize / total) : 0;
        if (m_progressPixels.exchange(pixels) != pixels)
            QMetaObject::invokeMethod(this, [this, sent, total] { UploadProgress(sent, total); });
    };
    events.status = [this](const std::string& text) {
        QMetaObject::invokeMethod(this, [this, text] { UploadStatus(QString::fromStdString(text)); });
    };
    events.finished = [this](const UploadResult& result) {
        QMetaObject::invokeMethod(this, [this, result] { UploadEnded(result); });
    };
    m_uploads = std::make_unique<UploadService>(m_state, std::move(events));

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // Join the worker before the window its events point at goes away.
    m_uploads->Stop();
}

void TfrmMain::FormCreate()
{
    // 1. The client area.
    setFixedSize(kDoorSize, kDoorSize);
    // 2. The pictures; where none is found or one is unreadable, the built-in copy, and the
    //    preparation goes on.
    LoadPictures();
    // 3. The settings file.
    Guarded(this, [this] { ReadSettingsFile(); });
    // 4. The accounts and, without any, the first run (which makes the folder when it saves one).
    bool listed = false;
    Guarded(this, [&] {
        listed = !ListAccountNamesWithoutCreating().empty() || RunFirstAccountFlow();
        m_startCancelled = !listed;
    });
    if (m_startCancelled)
        return;
    // 5. The server submenu, activating the remembered or the first server.
    if (listed)
        Guarded(this, [this] { BuildServerMenu(m_remembered); });
    // 6. Above all other windows (taken up when the window is first shown).
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // 7. Last, so no drop can arrive before an account is active.
    setAcceptDrops(true);
    // 8. From now on the door follows what the command line or another program changes.
    m_configWatch = new ConfigWatch(this);
    connect(m_configWatch, &ConfigWatch::changed, this, &TfrmMain::ConfigFilesChanged);
    connect(m_pop, &QMenu::aboutToHide, this, [this] {
        if (m_configChanged)
            QMetaObject::invokeMethod(this, &TfrmMain::ConfigFilesChanged, Qt::QueuedConnection);
    });
}

void TfrmMain::ConfigFilesChanged()
{
    // The running upload keeps the account it started with; the open menu keeps its items.
    if (m_uploading || m_rereading || m_pop->isVisible()) {
        m_configChanged = true;
        return;
    }
    RereadAccounts();
}

void TfrmMain::RereadAccounts()
{
    m_configChanged = false;
    m_rereading = true; // an error box shown meanwhile runs its own event loop
    // The same rule as after editing the server list: the active account stays when still listed,
    // read again from its file.
    m_checkedServer = nullptr;
    m_mnuServer->clear();
    Guarded(this, [this] { BuildServerMenu(m_state.name()); });
    m_rereading = false;
    if (m_configChanged)
        QMetaObject::invokeMethod(this, &TfrmMain::ConfigFilesChanged, Qt::QueuedConnection);
}

bool TfrmMain::RereadActiveAccount()
{
    bool present = false;
    if (!Guarded(this, [&] { present = ActivateAccount(m_state, m_state.name()); }))
        return false;
    if (!present && !m_rereading)
        RereadAccounts(); // removed meanwhile: the server menu as the folder is now
    return true;
}

void TfrmMain::LoadPictures()
{
    // No file anywhere is no fault: the built-in picture is used silently. A file that is there
    // but cannot be read is one, named in the box.
    for (const DoorPicture which : {kDoorClosed, kDoorOpen}) {
        const std::string found = FindDoorPicture(DoorPictureFileName(which).toStdString());
        if (found.empty() || !Guarded(this, [&] { ilIcon[which] = LoadDoorPicture(QString::fromStdString(found)); }))
            ilIcon[which] = BuiltInDoorPicture(which);
    }
}

void TfrmMain::ReadSettingsFile()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize();
    // A refused file still leaves the door in its default place, then says why.
    std::string refused;
    const Settings settings = ReadSettings(size.width(), size.height(), &refused);
    m_remembered = settings.currentServer;
    ui->mnuUp->setChecked(settings.copyUrlAfterUpload);
    m_state.setCopyOption(settings.copyUrlAfterUpload);
    move(settings.windowLeft, settings.windowTop);
    if (!refused.empty())
        throw Error(refused);
}

void TfrmMain::BuildServerMenu(const std::string& wanted)
{
    const std::vector<std::string> names = ListAccountNames();
    QAction* first = nullptr;
    bool found = false;
    for (const std::string& name : names) {
        // The caption is the name as it stands; the name itself rides along as the item's data,
        // so an "&" drawn as an accelerator still opens the right file.
        auto* item = new QAction(QString::fromStdString(name), m_mnuServer);
        item->setData(QByteArray::fromStdString(name)); // bytes: the name need not be UTF-8
        item->setCheckable(true);
        m_serverGroup->addAction(item);
        if (!first)
            first = item;
        if (!found && name == wanted) {
            found = true;
            MenuItemClick(item);
        }
        m_mnuServer->addAction(item);
    }
    if (first && !found)
        MenuItemClick(first);
}

void TfrmMain::MenuItemClick(QAction* item)
{
    bool activated = false;
    Guarded(this, [&] { activated = ActivateAccount(m_state, item->data().toByteArray().toStdString()); });
    if (activated) {
        item->setChecked(true);
        m_checkedServer = item;
        return;
    }
    // A vanished file or unreadable credentials change nothing, the check mark included.
    if (m_checkedServer && m_checkedServer->actionGroup() == m_serverGroup)
        m_checkedServer->setChecked(true);
    else
        item->setChecked(false);
}

void TfrmMain::mnuEditServerListClick()
{
    Guarded(this, [this] {
        if (m_makeForms)
            std::exchange(m_makeForms, nullptr)();
        std::string selected;
        if (m_frmAccountList) {
            if (auto* list = qobject_cast<TfrmAccountList*>(m_frmAccountList))
                list->setActiveAccount(m_state.name());
            m_frmAccountList->exec();
            // The account selected in the list when it closed becomes the active one, so the
            // check mark and the account in effect always agree. An empty list selects nothing,
            // and then no account is listed either: the last active account stays in effect.
            if (auto* list = qobject_cast<TfrmAccountList*>(m_frmAccountList))
                selected = list->selectedName();
        }
        // The menu owns its items: clearing deletes them, and each leaves its group as it goes.
        m_checkedServer = nullptr;
        m_mnuServer->clear();
        BuildServerMenu(selected);
    });
}

void TfrmMain::mnuUpClick()
{
    // The action toggles its own check mark; the worker reads the option through the state.
    m_state.setCopyOption(ui->mnuUp->isChecked());
}

void TfrmMain::mnuAboutClick()
{
    Guarded(this, [this] {
        if (m_makeForms)
            std::exchange(m_makeForms, nullptr)();
        if (m_frmAbout)
            m_frmAbout->exec();
    });
}

void TfrmMain::mnuPasteClick()
{
    Guarded(this, [this] {
        const PastedFiles pasted = PasteFromClipboard(QGuiApplication::clipboard()->mimeData(), *m_pasted);
        if (pasted.names.isEmpty()) {
            ShowAtDoor(pasted.message); // nothing is sent
            return;
        }
        if (!dropsDrop(pasted.names))
            m_pasted->Release(pasted.names);
    });
}

void TfrmMain::mnuExitClick() { close(); }

void TfrmMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area(0, 0, kDoorSize, kDoorSize);
    const QPixmap& picture = ilIcon[m_uploads->IsConnected() ? kDoorOpen : kDoorClosed];
    if (!picture.isNull())
        painter.drawPixmap(area, picture);
    if (m_uploading && m_total > 0) {
        const int width = static_cast<int>(m_sent * kDoorSize / m_total);
        const QRect track(0, kDoorSize - kProgressHeight, kDoorSize, kProgressHeight);
        painter.fillRect(track, QColor(0, 0, 0, 90));
        painter.fillRect(QRect(track.topLeft(), QSize(width, kProgressHeight)), palette().color(QPalette::Highlight));
    }
    m_failureMark->Paint(painter, area);
}

void TfrmMain::mousePressEvent(QMouseEvent* event)
{
    // The buttons held down, not the one that caused the event.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The window manager moves the door; by hand only where there is none to ask.
    if (StartWindowSystemMove(*this, event->globalPosition().toPoint()))
        return;
    QWindow* window = windowHandle();
    if (QGuiApplication::platformName() != QLatin1String("xcb") && window && window->startSystemMove())
        return;
    m_manualMove = true;
    m_moveOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TfrmMain::mouseMoveEvent(QMouseEvent* event)
{
    if (m_manualMove && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_moveOffset);
}

void TfrmMain::mouseReleaseEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        m_manualMove = false;
}

void TfrmMain::contextMenuEvent(QContextMenuEvent* event) { m_pop->exec(event->globalPos()); }

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (FormClose()) {
        m_closed = true;
        event->accept();
        emit closed();
    } else {
        event->ignore();
    }
}

bool TfrmMain::FormClose()
{
    // 1. Disconnect: a running upload ends at once; waiting drops are forgotten.
    m_uploads->Stop();
    // 2. The settings, in the file's order. A failure keeps the door open, unless the session is
    //    ending: then nobody could answer.
    if (m_endingSession) {
        SaveSettingsQuietly();
        return true;
    }
    return Guarded(this, [this] { WriteSettings(CurrentSettings()); });
}

Settings TfrmMain::CurrentSettings() const
{
    Settings settings;
    const QPoint position = DoorPosition();
    settings.windowLeft = position.x();
    settings.windowTop = position.y();
    settings.copyUrlAfterUpload = ui->mnuUp->isChecked();
    settings.currentServer = m_state.name();
    return settings;
}

bool TfrmMain::SaveSettingsQuietly()
{
    try {
        WriteSettings(CurrentSettings());
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: %s\n", e.what());
        return false;
    }
}

void TfrmMain::EndSession()
{
    if (m_closed)
        return;
    m_endingSession = true;
    close();
}

QPoint TfrmMain::DoorPosition() const
{
    if (isVisible()) {
        // The window system counts device pixels; the settings keep what move() takes.
        if (const std::optional<QPoint> position = WindowSystemPosition(*this)) {
            const QScreen* where = screen();
            return LogicalFromDevice(*position, devicePixelRatio(), where ? where->geometry().topLeft() : QPoint());
        }
    }
    return pos();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if ((event->possibleActions() & Qt::CopyAction) && !LocalPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmMain::dragMoveEvent(QDragMoveEvent* event)
{
    if ((event->possibleActions() & Qt::CopyAction) && !LocalPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    dropsDrop(paths);
}

bool TfrmMain::dropsDrop(const QStringList& names)
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        paths.push_back(QFile::encodeName(name).toStdString());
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

void TfrmMain::UploadStarted()
{
    m_failureMark->Clear();
    m_uploading = true;
    m_sent = 0;
    m_total = 0;
    update();
}

void TfrmMain::UploadProgress(quint64 sent, quint64 total)
{
    m_sent = sent;
    m_total = total;
    update();
}

void TfrmMain::UploadStatus(const QString& text)
{
    // The bar stays where it was; the tooltip says why nothing moves, until the wait is over.
    if (!text.isEmpty() && m_tooltipBeforeStatus.isNull())
        m_tooltipBeforeStatus = toolTip().isNull() ? QStringLiteral("") : toolTip();
    if (!text.isEmpty()) {
        setToolTip(text);
        return;
    }
    if (!m_tooltipBeforeStatus.isNull())
        setToolTip(m_tooltipBeforeStatus);
    m_tooltipBeforeStatus = QString();
}

void TfrmMain::AskHostKey(const HostKeyQuestion& question)
{
    const HostKeyDecision decision(question);
    TfrmHostKey dialog(decision);
    bool trusted = false;
    if (AskBesideTheDoor(dialog, QRect(DoorPosition(), size()), screen()) == QDialog::Accepted)
        Guarded(this, [&] { trusted = decision.Trust(); });
    m_trust.Answered(question.account, trusted);
}

DropsAwaitingTrust::Door TfrmMain::TrustDoor()
{
    DropsAwaitingTrust::Door door;
    door.accountInEffect = [this] { return m_state.name(); };
    door.activate = [this](const std::string& account) { return ActivateAccount(m_state, account); };
    door.enqueue = [this](const DropsAwaitingTrust::Drop& drop) { m_uploads->Enqueue(drop); };
    door.release = [this](const DropsAwaitingTrust::Drop& drop) { m_pasted->Release(drop); };
    door.showFailure = [this](const std::string& text) { ShowFailure(QString::fromStdString(text)); };
    door.post = [this](std::function<void()> ask) {
        QMetaObject::invokeMethod(this, std::move(ask), Qt::QueuedConnection);
    };
    door.guard = [this](const std::function<void()>& action) { Guarded(this, action); };
    door.closed = [this] { return m_closed; };
    return door;
}

void TfrmMain::ShowFailure(const QString& message)
{
    m_failureMark->Show();
    ShowAtDoor(message);
}

void TfrmMain::ShowAtDoor(const QString& message)
{
    setToolTip(QString::fromStdString(AtDoorText(message.toStdString(), Now())));
    ShowToolTipNow();
    m_tipAfterKeys->Arm(); // the key that asked (Ctrl+V) would hide it again when released
}

void TfrmMain::ShowToolTipNow()
{
    // Once, at once: the user need not think of hovering to learn that nothing was sent.
    if (isVisible())
        QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), toolTip(), this);
}

void TfrmMain::UploadEnded(const UploadResult& result)
{
    m_uploading = false;
    m_progressPixels = -1;
    m_tooltipBeforeStatus = QString();
    // The drop is over unless it waits for a trust decision: what was pasted for it goes.
    if (!result.certificate && !result.hostKey)
        m_pasted->Release(result.dropped);
    update(); // the client is disconnected now: the closed door
    if (m_configChanged)
        ConfigFilesChanged();
    if (!result.ok) {
        // No box and no sound; the red mark and the reason at the door say it. A refusal over
        // trust asks instead, once per account: a drop refused while the question is open waits
        // for its answer.
        const QString message = QString::fromStdString(result.message);
        if (result.certificate || result.hostKey) {
            setToolTip(QString::fromStdString(AtDoorText(result.message, Now())));
            emit uploadFinished(false, message);
            m_trust.Refused(
                result, [this](const UploadResult& refused) { AskAboutCertificate(refused); },
                [this](const HostKeyQuestion& question) { AskHostKey(question); });
            return;
        }
        ShowFailure(message);
        emit uploadFinished(false, message);
        return;
    }
    Guarded(this, [this] { emit soundRequested(m_sound->Play(QString::fromStdString(AccountDir()))); });
    if (ui->mnuUp->isChecked())
        QGuiApplication::clipboard()->setText(ClipboardText(result.addressText));
    setToolTip(QString::fromStdString(UploadDoneText(result, Now())));
    emit uploadFinished(true, {});
}

void TfrmMain::AskAboutCertificate(const UploadResult& result)
{
    TfrmCertificate dialog;
    const bool active = m_state.name() == result.account;
    dialog.setRefusal(result.account, active ? m_state.connection().host : result.certificate->host(),
                      *result.certificate);
    bool trusted = false;
    if (AskBesideTheDoor(dialog, QRect(DoorPosition(), size()), screen()) == QDialog::Accepted)
        Guarded(this, [&] {
            StoreCertificateDecision(result.account, dialog.answer(), dialog.value());
            trusted = true;
        });
    // Every drop refused or held meanwhile goes again at once; nothing of them was stored.
    m_trust.Answered(result.account, trusted);
}

} // namespace velmora

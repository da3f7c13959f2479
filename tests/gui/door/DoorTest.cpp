// The door window against real account files, a real settings file and real FTP servers.
#include "BoxCatcher.h"
#include "support/FakeFtpServer.h"
#include "support/FaultProxy.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include "accounts/AccountStore.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadService.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/accounts/TfrmAccountList.h"
#include "gui/door/AppSetup.h"
#include "gui/door/DoorPictures.h"
#include "gui/door/TfrmMain.h"
#include "net/ftp/FtpClient.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

using namespace velmora;
using velmora::test::BoxCatcher;

namespace {

// The program folder of one test: VELMORA_HOME points at an empty temporary folder meanwhile.
class TestHome {
public:
    // m_dir is a member, so its folder exists before this body puts its path into the environment.
    // No settings.ini is made: a test that wants one writes it before building the door.
    TestHome()
    {
        qputenv("VELMORA_HOME", m_dir.path().toUtf8());
        QDir().mkpath(serverDir());
    }
    // The destructor body runs before m_dir is destroyed, so the variable is gone before the
    // folder it names is deleted.
    ~TestHome() { qunsetenv("VELMORA_HOME"); }
    // Ends in a slash, so callers append a file name directly, as in path() + "settings.ini".
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString serverDir() const { return path() + QStringLiteral("Server/"); }

private:
    QTemporaryDir m_dir;
};

// name is the file name's bytes, which need not be UTF-8.
void AddAccount(const std::string& name, const std::string& host = "ftp.test", const std::string& user = "u",
                const std::string& password = "p", const std::string& url = "http://example.test/")
{
    ServerAccount account;
    account.name = name;
    account.host = host;
    account.user = user;
    account.password = password;
    account.passive = true;
    // Relative: the test servers do not confine their users, so "/" would be the machine's root.
    account.dir = ".";
    account.url = url;
    WriteAccount(account);
}

// Passes the name on as UTF-8, so a name with other bytes has to use the std::string overload.
// With one or two arguments a bare literal would fit both overloads equally well; callers
// therefore write QStringLiteral or std::string to pick one.
void AddAccount(const QString& name, const std::string& host = "ftp.test") { AddAccount(name.toStdString(), host); }

// Takes host and login from the running server, so the account can really log in. The url is the
// prefix that ends up before the file name on the clipboard: "u/" gives "u/big.bin".
void AddServerAccount(const QString& name, const velmora::test::RealFtpServer& server,
                      const std::string& url = "http://example.test/up/")
{
    AddAccount(name.toStdString(), server.Host(), server.User(), server.Password(), url);
}

// "サーバ" in Shift-JIS: the name of an account file copied from an older account folder.
const std::string kShiftJisName = "\x83\x54\x81\x5B\x83\x6F";

// QVERIFY returns from this helper only. If the file cannot be opened the test is marked failed,
// but the calling function still carries on with its next line.
void WriteText(const QString& path, const QByteArray& bytes)
{
    // The file closes when this object goes out of scope, so the bytes are written out by the time
    // the caller builds a door that reads them.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that is missing or cannot be opened gives an empty array, which makes a later contains()
// or indexOf() check fail instead of needing its own error path. Opened without the Text flag, so
// "\r\n" stays visible to the checks.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QImage comparison needs equal formats as well as equal pixels. Bringing both sides to RGB32 lets
// a picture from a file, a built-in one and a grabbed widget be compared.
QImage Rgb(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_RGB32); }

// Ampersands stay in the captions as the actions hold them, so the comparisons also cover the
// shortcut markers. A separator becomes "-".
QStringList Captions(const QList<QAction*>& actions)
{
    QStringList captions;
    for (const QAction* a : actions)
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

// Returns an empty string when nothing is checked. Two checked items give a marker text that
// matches no account name, so a broken exclusive group fails the comparison instead of passing on
// the first hit.
QString CheckedServer(const TfrmMain& door)
{
    QString checked;
    for (const QAction* a : door.mnuServer()->actions()) {
        if (a->isChecked()) {
            if (!checked.isEmpty())
                return QStringLiteral("<more than one>");
            checked = a->text();
        }
    }
    return checked;
}

} // namespace

// Qt Test runs the private slots in order, with init() and cleanup() around each test and around
// each row of a data-driven one. Every row therefore starts with a new program folder, an empty
// box record and a known clipboard. The doors are locals of the test functions, so they are
// destroyed before cleanup() takes the folder away.
class DoorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuHasItsItemsInOrder();
    void serverItemsFollowTheListingAndKeepAmpersands();
    void settingsDefaultsCentreTheDoor();
    void settingsValueForms_data();
    void settingsValueForms();
    void closeWritesTheSettingsInOrder();
    void closeKeepsTheDoorOpenWhenSettingsCannotBeWritten();
    void rememberedServer_data();
    void rememberedServer();
    void vanishedAccountChangesNothing();
    void serverListEditRebuildsTheMenuWithTheFirstActive();
    void serverListEditActivatesTheAccountSelectedInTheList();
    void accountNamesThatAreNotUtf8AreSelectedByTheirBytes();
    void undecryptableAccountShowsTheErrorAndChangesNothing();
    void copyOptionToggles();
    void picturesAreFoundOrSilentlyBuiltIn_data();
    void picturesAreFoundOrSilentlyBuiltIn();
    void cancelledFirstRunLeavesNoDoorAndNoSettings();
    void pictureFollowsTheConnectedState();
    void dropStoresFilesCopiesAddressesAndRingsTheAccountsDing();
    void dropWithCopyOptionOffLeavesTheClipboardAlone();
    void failingDropLeavesTheClipboardAloneAndStaysSilent();
    void dropCutMidFileSaysItReconnectsAndStoresTheFileOnce();
    void dropDuringAnUploadRunsAfterIt();
    void dropEventTakesOnlyLocalFilesAndOnlyCopies();
    void closingDuringAnUploadEndsItAtOnce();

private:
    std::unique_ptr<TfrmMain> MakeDoor();
    // The working folder at start, kept because the picture test moves the process elsewhere.
    QString m_startDir;
    // Has to outlive the door of a test, which reads settings when built and writes them when
    // closed.
    std::unique_ptr<TestHome> m_home;
    // Records the texts and captions of boxes raised during a test; tests that expect no message
    // check that it stayed empty.
    std::unique_ptr<BoxCatcher> m_boxes;
    // Unlike m_home this lives as long as the test object and is not renewed by init(), so files
    // of earlier tests remain. Tests write the files they drop themselves, replacing any of the
    // same name.
    velmora::test::TempDir m_files;
};

void DoorTest::initTestCase()
{
    SetUpApplication(*qApp);
    m_startDir = QDir::currentPath();
}

void DoorTest::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<BoxCatcher>();
    // A marker text: a test that still finds "untouched" afterwards has shown that the door did
    // not write to the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
}

void DoorTest::cleanup()
{
    m_boxes.reset();
    // The home must be gone before init() makes the next one. Assigning over a live TestHome would
    // build the new one first and then run the old destructor, which unsets the VELMORA_HOME just
    // set.
    m_home.reset();
    // picturesAreFoundOrSilentlyBuiltIn leaves the process in a temporary folder that is deleted
    // when it returns. This runs after a failed test too, so the next one starts in a folder that
    // exists.
    QDir::setCurrent(m_startDir);
}

// Building the door already loads settings, accounts and pictures. Whatever a test wants found at
// start must be on disk before this call.
std::unique_ptr<TfrmMain> DoorTest::MakeDoor() { return std::make_unique<TfrmMain>(); }

void DoorTest::menuHasItsItemsInOrder()
{
    // One account is enough to keep the first-run dialog from opening.
    AddAccount(QStringLiteral("one"));
    auto door = MakeDoor();
    QCOMPARE(
        Captions(door->pop()->actions()),
        (QStringList{QStringLiteral("サーバー設定(&S)"), QStringLiteral("サーバーリストの編集(&E)"),
                     QStringLiteral("-"), QStringLiteral("アップロード後にアドレスをクリップボードにコピーする(&U)"),
                     QStringLiteral("最近の公開(&R)"), QStringLiteral("クリップボードから公開(&P)"),
                     QStringLiteral("バージョン情報(&A)"), QStringLiteral("終了(&E)")}));
    QStringList names;
    // The separator carries an object name too, so it appears here as "N2" where Captions() gave
    // "-".
    for (const QAction* a : door->pop()->actions())
        names << a->objectName();
    QCOMPARE(names, (QStringList{"mnuServer", "mnuEditServerList", "N2", "mnuUp", "mnuRecent", "mnuPaste", "mnuAbout",
                                 "mnuExit"}));
    QCOMPARE(door->pop()->actions().first()->menu(), door->mnuServer());
    QAction* mnuUp = door->findChild<QAction*>(QStringLiteral("mnuUp"));
    QVERIFY(mnuUp->isCheckable());
    // There is no settings.ini in this test, so this is the default of the copy option.
    QVERIFY(mnuUp->isChecked());
    QCOMPARE(door->windowTitle(), QStringLiteral("Velmora"));
    QCOMPARE(door->size(), QSize(40, 40));
    QVERIFY(door->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(door->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(door->acceptDrops());
    QVERIFY(m_boxes->texts().isEmpty());
}

void DoorTest::serverItemsFollowTheListingAndKeepAmpersands()
{
    // The accounts are written out of order, so a sorted menu cannot come from the order of
    // creation. The host is derived from the name, which lets the host checks prove that the
    // connection data belongs to the checked item.
    for (const char* name : {"b", "A", "c", "a&b"})
        AddAccount(QString::fromUtf8(name), std::string("host-") + name);
    // "a&b.ini" and "A.ini" first differ, case aside, at the second character: '&' is 0x26 and '.'
    // is 0x2E, so "a&b" comes first.
    auto door = MakeDoor();
    const QList<QAction*> items = door->mnuServer()->actions();
    // The listing's order: file names sorted without regard to case ("a&b.ini" before "A.ini").
    QCOMPARE(Captions(items), (QStringList{"a&b", "A", "b", "c"}));
    for (QAction* item : items) {
        QVERIFY(item->isCheckable());
        QVERIFY(item->actionGroup() && item->actionGroup()->isExclusive());
    }
    // The item drawn "a_b" (b underlined) is a&b.ini's account.
    QCOMPARE(CheckedServer(*door), QStringLiteral("a&b"));
    QCOMPARE(door->state().name(), std::string("a&b"));
    QCOMPARE(door->state().connection().host, std::string("host-a&b"));

    // Going to "A" and back shows that the account with the ampersand can also be picked by a
    // click, not merely as the default at start.
    items[1]->trigger();
    QCOMPARE(CheckedServer(*door), QStringLiteral("A"));
    QCOMPARE(door->state().connection().host, std::string("host-A"));
    items[0]->trigger();
    QCOMPARE(CheckedServer(*door), QStringLiteral("a&b"));
    QCOMPARE(door->state().connection().host, std::string("host-a&b"));
}

void DoorTest::settingsDefaultsCentreTheDoor()
{
    AddAccount(QStringLiteral("A")); // no first run
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QCOMPARE(screen, QSize(1024, 768)); // set by the test's screen configuration
    auto door = MakeDoor();
    // The door is 40 by 40, so the centre of the screen puts it at (1024 - 40) / 2 = 492 and (768
    // - 40) / 2 = 364.
    QCOMPARE(door->pos(), QPoint(492, 364));
    QVERIFY(door->findChild<QAction*>(QStringLiteral("mnuUp"))->isChecked());
}

void DoorTest::settingsValueForms_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<int>("expectedLeft");
    QTest::addColumn<bool>("expectedCopy");
    // "$" marks hexadecimal: $64 is 6 * 16 + 4 = 100.
    QTest::newRow("hex $64, copy 0") << QByteArray("$64") << QByteArray("0") << 100 << false;
    // "abc" is no number, so the left edge falls back to the centred 492. Any number other than 0
    // turns the copy option on, hence 2 gives true.
    QTest::newRow("abc, copy 2") << QByteArray("abc") << QByteArray("2") << 492 << true;
    // The "0x" form is read as hexadecimal as well, for both the position (0x10 = 16) and the
    // option.
    QTest::newRow("0x10, copy 0x1") << QByteArray("0x10") << QByteArray("0x1") << 16 << true;
    // A negative position is kept as it is, even though -3000 lies off the 1024 wide screen. "yes"
    // is no number, so the option keeps its default, on.
    QTest::newRow("decimal, copy yes") << QByteArray("-3000") << QByteArray("yes") << -3000 << true;
}

void DoorTest::settingsValueForms()
{
    AddAccount(QStringLiteral("A")); // no first run
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, copy);
    QFETCH(int, expectedLeft);
    QFETCH(bool, expectedCopy);
    // WindowTop stays 7 in all rows, so the "abc" row also shows that a bad left value does not
    // drag the top value back to its default.
    WriteText(m_home->path() + "settings.ini",
              "[General]\r\nWindowLeft=" + left + "\r\nWindowTop=7\r\nCopyURLAfterUpload=" + copy + "\r\n");
    auto door = MakeDoor();
    QCOMPARE(door->pos(), QPoint(expectedLeft, 7));
    // The menu item and the state hold the option separately; a check of one alone would miss the
    // two drifting apart.
    QCOMPARE(door->findChild<QAction*>(QStringLiteral("mnuUp"))->isChecked(), expectedCopy);
    QCOMPARE(door->state().copyOption(), expectedCopy);
}

void DoorTest::closeWritesTheSettingsInOrder()
{
    AddAccount(QStringLiteral("A"));
    AddAccount(QStringLiteral("b"));
    // The file starts with a foreign section and an unknown key in [General], and without the
    // window keys. Closing has to add its own keys while keeping what it does not know.
    WriteText(m_home->path() + "settings.ini", "[Other]\r\nkeep=1\r\n[General]\r\nCurrentServer=b\r\nExtra=x\r\n");
    auto door = MakeDoor();
    QSignalSpy closed(door.get(), &TfrmMain::closed);
    door->move(123, 45);
    door->findChild<QAction*>(QStringLiteral("mnuUp"))->trigger(); // copy option off
    // The exit item closes the door before trigger() returns, so the signal and the file can be
    // checked at once without waiting.
    door->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
    QCOMPARE(closed.count(), 1);
    const QByteArray text = ReadBytes(m_home->path() + "settings.ini");
    // indexOf() gives -1 for a missing key. The chain left >= 0, top > left, copy > top therefore
    // proves that the three lines exist and also that they stand in this order.
    const qsizetype left = text.indexOf("WindowLeft=123\r\n");
    const qsizetype top = text.indexOf("WindowTop=45\r\n");
    const qsizetype copy = text.indexOf("CopyURLAfterUpload=0\r\n");
    const qsizetype server = text.indexOf("CurrentServer=b\r\n");
    QVERIFY2(left >= 0 && top > left && copy > top, text.constData());
    // Only the presence of CurrentServer is checked, not its place: the key was already in the
    // file, ahead of the three new ones.
    QVERIFY2(server >= 0, text.constData());
    QVERIFY2(text.contains("[Other]\r\nkeep=1\r\n") && text.contains("Extra=x\r\n"), text.constData());
}

void DoorTest::closeKeepsTheDoorOpenWhenSettingsCannotBeWritten()
{
    AddAccount(QStringLiteral("A"));                         // no first run
    QVERIFY(QDir().mkpath(m_home->path() + "settings.ini")); // a folder where the file should be
    auto door = MakeDoor();
    QSignalSpy closed(door.get(), &TfrmMain::closed);
    // Shown because isVisible() is checked below; a door that was never shown would fail that
    // check whatever close() did.
    door->show();
    // close() returns false when the window refuses to close. The closed signal must then not be
    // sent either, since the door is still in use.
    QVERIFY(!door->close());
    QCOMPARE(closed.count(), 0);
    QVERIFY(door->isVisible());
    // Refused when read at start, and again when written at close; each time by name.
    QCOMPARE(m_boxes->captions(), (QStringList{QStringLiteral("Velmora"), QStringLiteral("Velmora")}));
    for (const QString& text : m_boxes->texts())
        QVERIFY2(text.contains(QStringLiteral("settings.ini")), qPrintable(text));
}

void DoorTest::rememberedServer_data()
{
    QTest::addColumn<QByteArray>("remembered");
    QTest::addColumn<QString>("active");
    QTest::newRow("b") << QByteArray("b") << QStringLiteral("b");
    // The name is compared exactly, so "B" does not find "b" and the first account of the listing,
    // "A", is taken as for a missing name.
    QTest::newRow("B (case counts)") << QByteArray("B") << QStringLiteral("A");
    QTest::newRow("missing") << QByteArray("gone") << QStringLiteral("A");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("A");
}

void DoorTest::rememberedServer()
{
    QFETCH(QByteArray, remembered);
    QFETCH(QString, active);
    for (const char* name : {"b", "A", "c"})
        AddAccount(QString::fromUtf8(name), std::string("host-") + name);
    WriteText(m_home->path() + "settings.ini", "[General]\r\nCurrentServer=" + remembered + "\r\n");
    auto door = MakeDoor();
    QCOMPARE(CheckedServer(*door), active);
    QCOMPARE(QString::fromStdString(door->state().name()), active);
    QCOMPARE(QString::fromStdString(door->state().connection().host), "host-" + active);
    // Closing stores the account in effect, not the remembered text: after "gone" was read, the
    // file ends up with CurrentServer=A.
    QVERIFY(door->close());
    QVERIFY(ReadBytes(m_home->path() + "settings.ini").contains("CurrentServer=" + active.toUtf8() + "\r\n"));
}

void DoorTest::vanishedAccountChangesNothing()
{
    AddAccount(QStringLiteral("A"), "host-A");
    AddAccount(QStringLiteral("b"), "host-b");
    auto door = MakeDoor();
    // The file goes after the menu was built, so the item for b is still there and can be clicked.
    QVERIFY(QFile::remove(QString::fromStdString(AccountFilePath("b"))));
    // Triggering a checkable item in an exclusive group checks it before the door's handler runs.
    // When the account cannot be loaded, the check mark therefore has to be put back on A.
    door->mnuServer()->actions().at(1)->trigger();
    QCOMPARE(CheckedServer(*door), QStringLiteral("A"));
    QCOMPARE(door->state().name(), std::string("A"));
    QCOMPARE(door->state().connection().host, std::string("host-A"));
    QVERIFY(m_boxes->texts().isEmpty());
}

void DoorTest::serverListEditRebuildsTheMenuWithTheFirstActive()
{
    AddAccount(QStringLiteral("b"), "host-b");
    AddAccount(QStringLiteral("c"), "host-c");
    // Starting with c, which is not the first, makes the later switch to A visible.
    WriteText(m_home->path() + "settings.ini", "[General]\r\nCurrentServer=c\r\n");
    auto door = MakeDoor();
    QCOMPARE(CheckedServer(*door), QStringLiteral("c"));
    // Accounts changed meanwhile (as the list dialog does): the menu follows, the first is active.
    AddAccount(QStringLiteral("A"), "host-A");
    QVERIFY(QFile::remove(QString::fromStdString(AccountFilePath("b"))));
    // No list was handed over with setAccountList(), so no line is selected when the menu is
    // rebuilt. The first account is taken even though c still exists and was active.
    door->findChild<QAction*>(QStringLiteral("mnuEditServerList"))->trigger();
    QCOMPARE(Captions(door->mnuServer()->actions()), (QStringList{"A", "c"}));
    QCOMPARE(CheckedServer(*door), QStringLiteral("A"));
    QCOMPARE(door->state().connection().host, std::string("host-A"));
    // Every account gone: the menu is empty and the last account stays in effect.
    QVERIFY(QFile::remove(QString::fromStdString(AccountFilePath("A"))));
    QVERIFY(QFile::remove(QString::fromStdString(AccountFilePath("c"))));
    door->findChild<QAction*>(QStringLiteral("mnuEditServerList"))->trigger();
    QVERIFY(door->mnuServer()->actions().isEmpty());
    // The state keeps its own copy of the account, so it stays usable after the last file and the
    // last menu item are gone.
    QCOMPARE(door->state().name(), std::string("A"));
    QVERIFY(m_boxes->texts().isEmpty());
}

void DoorTest::serverListEditActivatesTheAccountSelectedInTheList()
{
    AddAccount(QStringLiteral("A"), "host-A");
    AddAccount(QStringLiteral("b"), "host-b");
    AddAccount(QStringLiteral("c"), "host-c");
    auto door = MakeDoor();
    TfrmAccountEdit editor;
    // The list refers to the editor, so the editor is declared first and destroyed last.
    TfrmAccountList list(editor);
    door->setAccountList(&list);
    QCOMPARE(CheckedServer(*door), QStringLiteral("A"));

    // The user picks the third line and closes the list: that account is checked and in effect.
    QTimer::singleShot(0, &list, [&list] {
        auto* lines = list.findChild<QListWidget*>(QStringLiteral("lstAcList"));
        // A failure here leaves the lambda only, before reject() is called, so the list would stay
        // open.
        QVERIFY(lines);
        lines->setCurrentRow(2);
        // Rejecting the dialog is simply closing it: the selected line still decides the account,
        // no confirmation is needed.
        list.reject();
    });
    // The list runs its own event loop inside trigger(), which returns after the list has closed.
    // The zero timer must be started beforehand: it fires in that inner loop, when the list is
    // already open.
    door->findChild<QAction*>(QStringLiteral("mnuEditServerList"))->trigger();
    QCOMPARE(list.selectedIndex(), 2);
    QCOMPARE(CheckedServer(*door), QStringLiteral("c"));
    QCOMPARE(door->state().name(), std::string("c"));
    QCOMPARE(door->state().connection().host, std::string("host-c"));

    // Every account gone while the list is open: nothing selected, the last account stays.
    for (const char* name : {"A", "b", "c"})
        QVERIFY(QFile::remove(QString::fromStdString(AccountFilePath(name))));
    QTimer::singleShot(0, &list, [&list] { list.reject(); });
    door->findChild<QAction*>(QStringLiteral("mnuEditServerList"))->trigger();
    // -1 means that no line is selected. The door must not use it as an index and keeps account c.
    QCOMPARE(list.selectedIndex(), -1);
    QVERIFY(door->mnuServer()->actions().isEmpty());
    QCOMPARE(door->state().name(), std::string("c"));
    QVERIFY(m_boxes->texts().isEmpty());
}

void DoorTest::accountNamesThatAreNotUtf8AreSelectedByTheirBytes()
{
    AddAccount(std::string("a"), "host-a");
    AddAccount(kShiftJisName, "host-sjis");
    auto door = MakeDoor();
    const QList<QAction*> items = door->mnuServer()->actions();
    QCOMPARE(items.size(), 2);
    // The replacement character proves that the caption has lost bytes of the name. The name
    // cannot be rebuilt from the caption, so the door has to keep the bytes separately for loading
    // the account.
    QVERIFY2(items[1]->text().contains(QChar::ReplacementCharacter), qPrintable(items[1]->text()));

    // From the menu.
    items[1]->trigger();
    QCOMPARE(CheckedServer(*door), items[1]->text());
    QCOMPARE(door->state().name(), kShiftJisName);
    QCOMPARE(door->state().connection().host, std::string("host-sjis"));

    // From the server list: the line selected when it closes.
    items[0]->trigger();
    // Back on "a" first, so that the check after the list closes proves a real change.
    QCOMPARE(door->state().name(), std::string("a"));
    TfrmAccountEdit editor;
    TfrmAccountList list(editor);
    door->setAccountList(&list);
    QTimer::singleShot(0, &list, [&list] {
        list.lstAcList()->setCurrentRow(1);
        list.reject();
    });
    door->findChild<QAction*>(QStringLiteral("mnuEditServerList"))->trigger();
    QCOMPARE(door->state().name(), kShiftJisName);
    QCOMPARE(door->state().connection().host, std::string("host-sjis"));
    QVERIFY(m_boxes->texts().isEmpty());
}

void DoorTest::undecryptableAccountShowsTheErrorAndChangesNothing()
{
    AddAccount(QStringLiteral("A"), "host-A");
    AddAccount(QStringLiteral("b"), "host-b");
    // Built while both accounts are intact. A is the first and becomes active; b is damaged after
    // that and is read again when its item is clicked.
    auto door = MakeDoor();
    // Damage b's user name: its Base64 text no longer decrypts.
    const QString path = QString::fromStdString(AccountFilePath("b"));
    QByteArray bytes = ReadBytes(path);
    const qsizetype at = bytes.indexOf("id=");
    QVERIFY(at >= 0);
    // Three is the length of "id=", so the text goes in right after the equals sign. "!" is not in
    // the Base64 alphabet.
    bytes.insert(at + 3, "!!!");
    WriteText(path, bytes);
    door->mnuServer()->actions().at(1)->trigger();
    // Unlike a vanished file, which is passed over in silence, an unreadable one raises exactly
    // one box, and the previous account stays in effect.
    QCOMPARE(m_boxes->captions(), QStringList{QStringLiteral("Velmora")});
    QCOMPARE(CheckedServer(*door), QStringLiteral("A"));
    QCOMPARE(door->state().name(), std::string("A"));
    QCOMPARE(door->state().connection().host, std::string("host-A"));
}

void DoorTest::copyOptionToggles()
{
    AddAccount(QStringLiteral("A")); // no first run
    auto door = MakeDoor();
    QAction* mnuUp = door->findChild<QAction*>(QStringLiteral("mnuUp"));
    mnuUp->trigger();
    QVERIFY(!mnuUp->isChecked());
    QVERIFY(!door->state().copyOption());
    mnuUp->trigger();
    QVERIFY(mnuUp->isChecked());
    QVERIFY(door->state().copyOption());
}

// A 40 x 40 bitmap of one colour, written where the door may look.
void WriteBitmap(const QString& path, Qt::GlobalColor colour)
{
    // The same 40 by 40 as the door, so the picture can be compared pixel by pixel without
    // scaling.
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "BMP"));
}

void DoorTest::picturesAreFoundOrSilentlyBuiltIn_data()
{
    QTest::addColumn<QString>("configPicture");  // what the configuration folder holds as normal.bmp
    QTest::addColumn<QString>("programPicture"); // what the program's folder holds
    QTest::addColumn<QString>("shown");          // "built-in", "red", "blue"
    QTest::addColumn<bool>("box");               // an error box naming the configuration's file
    QTest::newRow("no picture anywhere") << ""
                                         << ""
                                         << "built-in" << false;
    QTest::newRow("the user's own picture wins") << "red"
                                                 << "blue"
                                                 << "red" << false;
    QTest::newRow("beside the program") << ""
                                        << "blue"
                                        << "blue" << false;
    // "RED" in capitals makes the test write the red picture as NORMAL.BMP.
    QTest::newRow("any letter case") << "RED"
                                     << ""
                                     << "red" << false;
    // A broken file in the configuration folder ends the search: the good blue picture beside the
    // program is not used instead, and the built-in one appears after the error box.
    QTest::newRow("corrupt in the configuration folder") << "corrupt"
                                                         << "blue"
                                                         << "built-in" << true;
}

void DoorTest::picturesAreFoundOrSilentlyBuiltIn()
{
    QFETCH(QString, configPicture);
    QFETCH(QString, programPicture);
    QFETCH(QString, shown);
    QFETCH(bool, box);
    // The current folder holds pictures that must never be read.
    QTemporaryDir current;
    // These are no bitmaps, so a door that looked in the current folder would show an error box
    // and fail the check on the box texts below.
    WriteText(current.filePath("normal.bmp"), "not a bitmap");
    WriteText(current.filePath("open.bmp"), "not a bitmap");
    QVERIFY(QDir::setCurrent(current.path()));
    const QString configFile = m_home->path() + (configPicture == "RED" ? "NORMAL.BMP" : "normal.bmp");
    if (configPicture == "corrupt")
        WriteText(configFile, "BM this is not a bitmap");
    else if (!configPicture.isEmpty())
        WriteBitmap(configFile, Qt::red);
    const QString programFile = QCoreApplication::applicationDirPath() + "/normal.bmp";
    // Removes the picture from the test program's own folder on every way out, including the early
    // return of a failed check. A picture left there would be found by later rows and tests.
    // Removing a file that was not written merely returns false.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } removeProgramFile{programFile};
    if (!programPicture.isEmpty())
        WriteBitmap(programFile, Qt::blue);
    AddAccount(QStringLiteral("A"));

    auto door = MakeDoor();
    QImage expected = Rgb(BuiltInDoorPicture(kDoorClosed));
    if (shown != "built-in") {
        expected = QImage(40, 40, QImage::Format_RGB32);
        expected.fill(shown == "red" ? Qt::red : Qt::blue);
    }
    QCOMPARE(Rgb(door->picture(kDoorClosed)), expected);
    // No row provides an open picture in a searched folder, so the open state is built in even
    // where the closed one comes from a file.
    QCOMPARE(Rgb(door->picture(kDoorOpen)), Rgb(BuiltInDoorPicture(kDoorOpen)));
    if (box) {
        QCOMPARE(m_boxes->texts().size(), 1);
        // The box names the full path, so the user can tell which file to repair.
        QVERIFY2(m_boxes->texts()[0].contains(QDir(configFile).absolutePath()), qPrintable(m_boxes->texts()[0]));
    } else {
        QCOMPARE(m_boxes->texts(), QStringList());
    }
    // The preparation went on: an account is active, the door takes drops.
    QCOMPARE(door->state().name(), std::string("A"));
    QVERIFY(door->acceptDrops());
}

void DoorTest::cancelledFirstRunLeavesNoDoorAndNoSettings()
{
    {
        auto door = MakeDoor(); // the notice, then the first-account dialog, sent away
        // There is no account in this test, so the constructor starts the first run. Giving up
        // there cannot be returned by a constructor; the caller has to ask startCancelled().
        QVERIFY(door->startCancelled());
        QVERIFY(door->mnuServer()->actions().isEmpty());
        QVERIFY(!door->acceptDrops());
    }
    // The inner block has destroyed the door by now, so the check for settings.ini also covers
    // anything its destructor might write.
    QCOMPARE(m_boxes->texts().size(), 2);
    QVERIFY(m_boxes->texts()[1].startsWith(QStringLiteral("unexpected dialog: サーバーアカウントの追加")));
    QVERIFY(!QFile::exists(m_home->path() + "settings.ini"));
}

void DoorTest::pictureFollowsTheConnectedState()
{
    AddAccount(QStringLiteral("A")); // no first run
    velmora::test::PyftpdServer server;
    auto door = MakeDoor();
    const QImage closed = Rgb(door->picture(kDoorClosed));
    const QImage open = Rgb(door->picture(kDoorOpen));
    // If the two pictures were equal, the comparisons below would pass without proving anything.
    QVERIFY(closed != open);
    QCOMPARE(Rgb(door->grab()), closed);

    // Drives the door's own client directly, without a drop. Account A with its host "ftp.test"
    // plays no part, since host, user and password are replaced here.
    FtpClient& client = door->uploads().clients().ftp();
    client.SetHost(server.Host());
    client.SetUser(server.User());
    client.SetPassword(server.Password());
    client.Connect();
    // The picture has changed as soon as Connect() returns; no waiting for events is needed.
    QCOMPARE(Rgb(door->grab()), open);
    client.Disconnect();
    QCOMPARE(Rgb(door->grab()), closed);
}

void DoorTest::dropStoresFilesCopiesAddressesAndRingsTheAccountsDing()
{
    velmora::test::PyftpdServer server;
    AddServerAccount(QStringLiteral("site"), server, "http://example.test/up/");
    // A ding.wav in the account folder takes the place of the built-in chime. Its sound is the
    // same chime here, so the test tells them apart by the URL.
    const QString ding = m_home->serverDir() + "ding.wav";
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/gui/door/resources/chime.wav"), ding));
    velmora::test::WriteFile(m_files / "first file.txt", "one");
    // The pattern depends on size and seed alone, so the same call further down gives the expected
    // content.
    velmora::test::WriteFile(m_files / "second.bin", velmora::test::PatternBytes(300000, 7));
    std::filesystem::create_directories(m_files / "folder");

    auto door = MakeDoor();
    // The spies are set up before the drop so that no signal can be missed.
    QSignalSpy finished(door.get(), &TfrmMain::uploadFinished);
    QSignalSpy sound(door.get(), &TfrmMain::soundRequested);
    // The folder is placed between the two files to show that it is skipped without stopping what
    // follows it.
    door->dropsDrop({QString::fromStdString(m_files / "first file.txt"), QString::fromStdString(m_files / "folder"),
                     QString::fromStdString(m_files / "second.bin")});
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(velmora::test::ReadFile(server.Root() + "/first file.txt"), std::string("one"));
    QCOMPARE(velmora::test::ReadFile(server.Root() + "/second.bin"), velmora::test::PatternBytes(300000, 7));
    // One line for each stored file in the order of the drop, each ended by a line break. The
    // space in "first file.txt" is not escaped and the folder has no line.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("http://example.test/up/first file.txt\nhttp://example.test/up/second.bin\n"));
    QCOMPARE(sound.count(), 1);
    QCOMPARE(sound.first().at(0).toUrl(), QUrl::fromLocalFile(ding));
    QVERIFY(!door->uploads().IsConnected());
    QCOMPARE(Rgb(door->grab()), Rgb(door->picture(kDoorClosed)));
    // The count is 2 for three dropped items, since the folder does not count.
    QVERIFY(door->toolTip().startsWith(QStringLiteral("2 ファイルをアップロードしました")));
}

void DoorTest::dropWithCopyOptionOffLeavesTheClipboardAlone()
{
    velmora::test::PyftpdServer server;
    AddServerAccount(QStringLiteral("site"), server);
    velmora::test::WriteFile(m_files / "a.txt", "a");
    auto door = MakeDoor();
    door->findChild<QAction*>(QStringLiteral("mnuUp"))->trigger();
    QSignalSpy finished(door.get(), &TfrmMain::uploadFinished);
    QSignalSpy sound(door.get(), &TfrmMain::soundRequested);
    door->dropsDrop({QString::fromStdString(m_files / "a.txt")});
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    // The file did arrive, so the unchanged clipboard below comes from the option and not from a
    // failed upload.
    QCOMPARE(velmora::test::ReadFile(server.Root() + "/a.txt"), std::string("a"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    // No ding.wav in the account folder: the built-in chime.
    QCOMPARE(sound.count(), 1);
    QCOMPARE(sound.first().at(0).toUrl().scheme(), QStringLiteral("qrc"));
}

// The data connection cut in the middle of a file: the tooltip says the door is connecting again
// while it waits, the file arrives whole, and its address is on the clipboard once.
void DoorTest::dropCutMidFileSaysItReconnectsAndStoresTheFileOnce()
{
    velmora::test::PyftpdServer server;
    // 4 << 20 is 4194304 bytes, and the proxy cuts after half of it, 2097152. The single entry in
    // the list means a single cut, which proxy.Cuts() confirms at the end.
    constexpr std::uint64_t kSize = 4 << 20;
    velmora::test::FaultProxy proxy(server.Host(), velmora::test::FaultProxy::Mode::Ftp, {kSize / 2});
    // The account points at the proxy instead of the server, with the server's own login, so the
    // whole session runs through the proxy.
    AddAccount(std::string("site"), proxy.Host(), server.User(), server.Password(), "http://example.test/up/");
    const std::string bytes = velmora::test::PatternBytes(kSize, 5);
    velmora::test::WriteFile(m_files / "big.bin", bytes);

    auto door = MakeDoor();
    QStringList tips;
    // Declared after the door and the list of tips it uses, so the timer is destroyed before them.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Looks every 10 ms but stores a text only when it differs from the last one, which leaves
        // the sequence of tooltips without long runs of repeats.
        if (tips.isEmpty() || tips.last() != door->toolTip())
            tips << door->toolTip();
    });
    watch.start(10);
    QSignalSpy finished(door.get(), &TfrmMain::uploadFinished);
    door->dropsDrop({QString::fromStdString(m_files / "big.bin")});
    QVERIFY(finished.wait(60000));
    watch.stop();
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(proxy.Cuts(), 1);
    QVERIFY(velmora::test::ReadFile(server.Root() + "/big.bin") == bytes);
    // "(1/3)" is the first of three attempts. The upload recovers on it, which fits the single
    // cut.
    QVERIFY2(tips.contains(QStringLiteral("再接続しています (1/3)")), qPrintable(tips.join(QStringLiteral(" | "))));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://example.test/up/big.bin\n"));
    QVERIFY(door->toolTip().startsWith(QStringLiteral("1 ファイルをアップロードしました")));
}

void DoorTest::failingDropLeavesTheClipboardAloneAndStaysSilent()
{
    velmora::test::PyftpdServer server;
    // The server can be reached and only the login fails, so the failure comes from the server's
    // answer.
    AddAccount(std::string("site"), server.Host(), server.User(), "wrong password");
    velmora::test::WriteFile(m_files / "a.txt", "a");
    auto door = MakeDoor();
    QSignalSpy finished(door.get(), &TfrmMain::uploadFinished);
    QSignalSpy sound(door.get(), &TfrmMain::soundRequested);
    door->dropsDrop({QString::fromStdString(m_files / "a.txt")});
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().at(0).toBool(), false);
    // The second argument of uploadFinished is the reason. It is shown in the tooltip and not in a
    // box, as the checks below require.
    QVERIFY(!finished.first().at(1).toString().isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    QCOMPARE(sound.count(), 0);
    QVERIFY(m_boxes->texts().isEmpty());
    QVERIFY(door->toolTip().contains(finished.first().at(1).toString()));
    QVERIFY(!std::filesystem::exists(server.Root() + "/a.txt"));
}

void DoorTest::dropDuringAnUploadRunsAfterIt()
{
    velmora::test::VsftpdServer server;
    AddServerAccount(QStringLiteral("site"), server, "u/");
    // 48 << 20 is 50331648 bytes. Both drops are made before the event loop runs again, so the
    // second one has to be queued.
    velmora::test::WriteFile(m_files / "big.bin", velmora::test::PatternBytes(48 << 20, 3));
    velmora::test::WriteFile(m_files / "small.txt", "small");
    auto door = MakeDoor();
    QSignalSpy finished(door.get(), &TfrmMain::uploadFinished);
    QStringList clipboards;
    // The second upload replaces the clipboard text of the first, so it is noted at each finish;
    // looking once at the end would show small.txt alone.
    connect(door.get(), &TfrmMain::uploadFinished, this, [&] { clipboards << QGuiApplication::clipboard()->text(); });
    door->dropsDrop({QString::fromStdString(m_files / "big.bin")});
    door->dropsDrop({QString::fromStdString(m_files / "small.txt")});
    // Waits for the count to reach two, because finished.wait() would return at the first signal.
    QVERIFY(QTest::qWaitFor([&] { return finished.count() == 2; }, 60000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QCOMPARE(finished.at(1).at(0).toBool(), true);
    // Each drop ended on its own, in the order they came.
    QCOMPARE(clipboards, (QStringList{QStringLiteral("u/big.bin\n"), QStringLiteral("u/small.txt\n")}));
    QCOMPARE(std::filesystem::file_size(server.Root() + "/big.bin"), std::uintmax_t(48 << 20));
    QCOMPARE(velmora::test::ReadFile(server.Root() + "/small.txt"), std::string("small"));
}

void DoorTest::dropEventTakesOnlyLocalFilesAndOnlyCopies()
{
    velmora::test::PyftpdServer server;
    AddServerAccount(QStringLiteral("site"), server, "x/");
    velmora::test::WriteFile(m_files / "local.txt", "local");
    auto door = MakeDoor();
    QSignalSpy finished(door.get(), &TfrmMain::uploadFinished);

    // With nothing but a web address there is no local file to store, so the drag is refused on
    // entering.
    QMimeData remoteOnly;
    remoteOnly.setUrls({QUrl(QStringLiteral("https://example.test/file.txt"))});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &remoteOnly, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(door.get(), &refused);
    QVERIFY(!refused.isAccepted());

    QMimeData mixed;
    mixed.setUrls({QUrl(QStringLiteral("https://example.test/file.txt")),
                   QUrl::fromLocalFile(QString::fromStdString(m_files / "local.txt"))});
    // The data holds a usable local file this time, so the refusal is due to the action alone: the
    // source offers a move and no copy.
    QDragEnterEvent moveOnly(QPoint(5, 5), Qt::MoveAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(door.get(), &moveOnly);
    QVERIFY(!moveOnly.isAccepted());

    // When both actions are offered the door has to choose copy explicitly. Had it answered with a
    // move, the source could delete the user's file after the drop.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(door.get(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(door.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    // The web address in the same drop is left out: one line, for the local file.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("x/local.txt\n"));
    QCOMPARE(velmora::test::ReadFile(server.Root() + "/local.txt"), std::string("local"));
}

void DoorTest::closingDuringAnUploadEndsItAtOnce()
{
    // A server that takes the upload and then never answers again (a real one cannot be made to).
    velmora::test::FakeFtpServer server;
    // The 150 reply lets the client start sending data; the final reply that would end the
    // transfer does not come, so the upload hangs until the door is closed.
    server.On("STOR", [](velmora::test::FakeSession& session, const std::string&) {
        session.Reply("150 Ok to send data.");
        session.Stall();
    });
    server.Start();
    AddAccount(QStringLiteral("site"), server.Host());
    velmora::test::WriteFile(m_files / "a.bin", velmora::test::PatternBytes(4 << 20, 5));
    auto door = MakeDoor();
    QSignalSpy finished(door.get(), &TfrmMain::uploadFinished);
    door->dropsDrop({QString::fromStdString(m_files / "a.bin")});
    door->dropsDrop({QString::fromStdString(m_files / "a.bin")}); // waits its turn, then is forgotten
    // Waits for the connection first, then a little longer, so that closing meets an upload that
    // is already under way.
    QVERIFY(QTest::qWaitFor([&] { return door->uploads().IsConnected(); }, 20000));
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    // The server stays silent, so close() can return quickly only by breaking the transfer off.
    // The 5 second limit leaves room for a slow machine.
    QVERIFY(door->close());
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!door->uploads().IsConnected());
    // Breaking off the upload must not keep the settings from being written.
    QVERIFY(ReadBytes(m_home->path() + "settings.ini").contains("CurrentServer=site\r\n"));
    // The ended upload counts as failed: nothing copied, no sound; the second drop never ran.
    QTest::qWait(200);
    // Only the running upload reports its end. The waiting drop is discarded without a signal of
    // its own.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    // Counts the commands that begin with STOR; each comparison adds 0 or 1. A total of one shows
    // that the second drop was not sent and also that the broken upload was not tried again.
    int stors = 0;
    for (const std::string& command : server.Commands())
        stors += command.rfind("STOR", 0) == 0;
    QCOMPARE(stors, 1);
}

// Creates the QApplication that initTestCase() then sets up. The class with Q_OBJECT is defined in
// a .cpp file, so its generated moc code has to be included at the end.
QTEST_MAIN(DoorTest)
#include "DoorTest.moc"

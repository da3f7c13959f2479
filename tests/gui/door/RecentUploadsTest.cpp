// The door's recent-uploads submenu: its place in the menu, its entries from the history file,
// and an address put on the clipboard again, also after real drops to a real server.
#include "BoxCatcher.h"
#include "support/RealServers.h"
#include "support/TempDir.h"

#include "accounts/AccountStore.h"
#include "app/history/History.h"
#include "gui/door/AppSetup.h"
#include "gui/door/RecentUploadsMenu.h"
#include "gui/door/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmora;

namespace {

// Exercises the submenu through a fresh home directory for each test, which init() puts into
// VELMORA_HOME before anything asks for HistoryPath(). History comes either from Record(), which
// appends lines directly, or from real drops through the door that MakeDoor() builds. Open() then
// emits aboutToShow, on which the submenu reads the history again, and returns its entries for
// Captions() and ToolTips() to list. cleanup() fails a test during which a message box appeared.
QStringList Captions(const QList<QAction*>& actions)
{
    QStringList captions;
    for (const QAction* a : actions)
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

QStringList ToolTips(const QList<QAction*>& actions)
{
    QStringList tips;
    for (const QAction* a : actions)
        tips << a->toolTip();
    return tips;
}

// Every line gets the same time, so the newest-first order the tests expect can only come from the
// order of the lines in the file.
void Record(const std::string& address, const std::string& account = "site")
{
    AppendHistory(HistoryPath(), {"2026-12-16T10:14:33+09:00", account, address});
}

} // namespace

class RecentUploadsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sitsAfterTheCopyOptionAndSaysWhenEmpty();
    void showsTheLastTenNewestFirstByTheirOwnNames();
    void ownNames_data();
    void ownNames();
    void choosingOneCopiesItsAddressAgain();
    void dropsToARealServerAreOfferedAgain();
    void aHistoryThatCannotBeWrittenLeavesTheDropDone();

private:
    // The door on one account "site" (at `server` when given).
    std::unique_ptr<TfrmMain> MakeDoor(const velmora::test::RealFtpServer* server = nullptr);
    QMenu* Recent(const TfrmMain& door) const;
    // The submenu as it is when the user opens it.
    QList<QAction*> Open(const TfrmMain& door) const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<velmora::test::BoxCatcher> m_boxes;
    // Shared by all tests and not renewed by init(), unlike the home, so the tests use different
    // file names.
    velmora::test::TempDir m_files;
};

void RecentUploadsTest::initTestCase() { SetUpApplication(*qApp); }

void RecentUploadsTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // Set before the door, the account or the history is touched, so that all of them land in this
    // test's directory.
    qputenv("VELMORA_HOME", m_home->path().toUtf8());
    QDir().mkpath(m_home->path() + QStringLiteral("/Server"));
    m_boxes = std::make_unique<velmora::test::BoxCatcher>();
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
}

void RecentUploadsTest::cleanup()
{
    // No test here expects a message box; one that came up unnoticed fails the test at this point.
    QVERIFY(m_boxes->texts().isEmpty());
    m_boxes.reset();
    // The variable goes before the directory it points to is deleted.
    qunsetenv("VELMORA_HOME");
    m_home.reset();
}

std::unique_ptr<TfrmMain> RecentUploadsTest::MakeDoor(const velmora::test::RealFtpServer* server)
{
    // The account is written only if there is none, so within one test the server given to the
    // first call stays in use.
    if (ListAccountNames().empty()) {
        ServerAccount account;
        account.name = "site";
        // Without a server the host is just a name; the tests that call it this way never drop a
        // file.
        account.host = server ? server->Host() : "ftp.test";
        account.user = server ? server->User() : "u";
        account.password = server ? server->Password() : "p";
        account.passive = true;
        account.dir = ".";
        account.url = "http://example.test/up/";
        WriteAccount(account);
    }
    return std::make_unique<TfrmMain>();
}

QMenu* RecentUploadsTest::Recent(const TfrmMain& door) const
{
    return door.findChild<QMenu*>(QStringLiteral("mnuRecentMenu"));
}

QList<QAction*> RecentUploadsTest::Open(const TfrmMain& door) const
{
    QMenu* recent = Recent(door);
    // Emitting the signal stands in for opening the menu, without a popup that would need closing.
    // The actions are read afterwards because the entries are made in response to it.
    emit recent->aboutToShow();
    return recent->actions();
}

void RecentUploadsTest::sitsAfterTheCopyOptionAndSaysWhenEmpty()
{
    auto door = MakeDoor();
    QStringList names;
    for (const QAction* a : door->pop()->actions())
        names << a->objectName();
    // The whole order is the door test's; here: right after the copy option.
    QCOMPARE(names.indexOf("mnuRecent"), names.indexOf("mnuUp") + 1);
    QMenu* recent = Recent(*door);
    QVERIFY(recent);
    QCOMPARE(recent->menuAction()->text(), QStringLiteral("最近の公開(&R)"));
    QCOMPARE(door->pop()->actions().at(4)->menu(), recent);
    // QMenu hides the tool tips of its actions by default, and here they hold the full address,
    // which the caption shortens to its last part.
    QVERIFY(recent->toolTipsVisible());

    // No history yet: the submenu opens on one item that cannot be chosen.
    const QList<QAction*> items = Open(*door);
    QCOMPARE(Captions(items), QStringList{QStringLiteral("(なし)")});
    QVERIFY(!items.first()->isEnabled());
}

void RecentUploadsTest::showsTheLastTenNewestFirstByTheirOwnNames()
{
    // Two more than the submenu shows: f12 down to f3 remain, while f1 and f2 fall out.
    for (int i = 1; i <= 12; ++i)
        Record("http://s/f" + std::to_string(i) + ".txt");
    auto door = MakeDoor();
    // The digit after & is the key that picks the entry. The tenth is written "1&0", so that 0
    // picks it and not a second 1.
    QCOMPARE(Captions(Open(*door)), (QStringList{"&1 f12.txt", "&2 f11.txt", "&3 f10.txt", "&4 f9.txt", "&5 f8.txt",
                                                 "&6 f7.txt", "&7 f6.txt", "&8 f5.txt", "&9 f4.txt", "1&0 f3.txt"}));
    QCOMPARE(ToolTips(Recent(*door)->actions()).first(), QStringLiteral("http://s/f12.txt"));
    QCOMPARE(ToolTips(Recent(*door)->actions()).last(), QStringLiteral("http://s/f3.txt"));

    // An upload made meanwhile (by `velmora upload`) is there the next time the menu opens.
    Record("http://s/new.txt");
    QCOMPARE(Open(*door).first()->text(), QStringLiteral("&1 new.txt"));
    // The new entry pushes out the oldest one shown; the menu does not grow.
    QCOMPARE(Recent(*door)->actions().size(), RecentUploadsMenu::kShown);
}

void RecentUploadsTest::ownNames_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("caption");
    QTest::newRow("plain") << "http://s/up/a.txt"
                           << "&1 a.txt";
    // Escapes that form valid UTF-8 are decoded, so %20 becomes a space and the other bytes become
    // letters.
    QTest::newRow("percent-encoded UTF-8") << "http://s/%E5%86%99%E7%9C%9F%201.png"
                                           << "&1 写真 1.png";
    QTest::newRow("unencoded with space") << "http://s/写真 1.png"
                                          << "&1 写真 1.png";
    // A single & in a menu caption marks a shortcut key, so one that belongs to the name has to be
    // doubled to be seen.
    QTest::newRow("ampersand shown as one") << "http://s/a&b.txt"
                                            << "&1 a&&b.txt";
    // The bytes 83 and 81 cannot start a character in UTF-8, so decoding would destroy the name;
    // it stays as written.
    QTest::newRow("escapes of Shift-JIS kept") << "http://s/%83T%81%5B.txt"
                                               << "&1 %83T%81%5B.txt";
    // Nothing follows the last slash, so the whole address serves as the name.
    QTest::newRow("no last part") << "http://s/dir/"
                                  << "&1 http://s/dir/";
}

void RecentUploadsTest::ownNames()
{
    QFETCH(QString, address);
    QFETCH(QString, caption);
    Record(address.toStdString());
    auto door = MakeDoor();
    const QList<QAction*> items = Open(*door);
    QCOMPARE(Captions(items), QStringList{caption});
    // The tool tip keeps the address exactly as recorded, escapes included; only the caption is
    // decoded.
    QCOMPARE(items.first()->toolTip(), address);
}

void RecentUploadsTest::choosingOneCopiesItsAddressAgain()
{
    Record("http://s/one.txt");
    Record("http://s/two three.txt");
    auto door = MakeDoor();
    const QList<QAction*> items = Open(*door);
    // Newest first, so index 1 is the older entry, one.txt.
    items.at(1)->trigger();
    // The address alone, without the line break that a drop adds after each address.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://s/one.txt"));
    QVERIFY2(door->toolTip().startsWith(QStringLiteral("http://s/one.txt をクリップボードにコピーしました")),
             qPrintable(door->toolTip()));
    items.at(0)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://s/two three.txt"));
}

void RecentUploadsTest::dropsToARealServerAreOfferedAgain()
{
    velmora::test::PyftpdServer server;
    velmora::test::WriteFile(m_files / "first.txt", "1");
    velmora::test::WriteFile(m_files / "second.txt", "2");
    auto door = MakeDoor(&server);
    // Also with the copy option off: the history is not the clipboard.
    door->findChild<QAction*>(QStringLiteral("mnuUp"))->trigger();
    QSignalSpy finished(door.get(), &TfrmMain::uploadFinished);
    door->dropsDrop({QString::fromStdString(m_files / "first.txt")});
    door->dropsDrop({QString::fromStdString(m_files / "second.txt")});
    QVERIFY(finished.wait(20000));
    // The first wait can return with one signal or with both. Waiting again when both have come
    // would run into the timeout, as no third one follows.
    if (finished.count() < 2)
        QVERIFY(finished.wait(20000));
    QCOMPARE(finished.count(), 2);
    QVERIFY2(finished.at(0).at(0).toBool() && finished.at(1).at(0).toBool(), qPrintable(door->toolTip()));
    // Both uploads are through, and with the copy option off the marker text from init() is still
    // there.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

    const QList<QAction*> items = Open(*door);
    QCOMPARE(Captions(items), (QStringList{"&1 second.txt", "&2 first.txt"}));
    items.at(1)->trigger();
    // Choosing an entry copies its address even though the copy option is off; the option concerns
    // drops only.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://example.test/up/first.txt"));
}

// A folder where the history should be: the drop still succeeds, its address is on the clipboard,
// and the tooltip names the file that could not be written.
void RecentUploadsTest::aHistoryThatCannotBeWrittenLeavesTheDropDone()
{
    velmora::test::PyftpdServer server;
    velmora::test::WriteFile(m_files / "a.txt", "a");
    // A directory at the path of the file makes both writing and reading the history fail.
    QVERIFY(QDir().mkpath(QString::fromStdString(HistoryPath())));
    auto door = MakeDoor(&server);
    QSignalSpy finished(door.get(), &TfrmMain::uploadFinished);
    door->dropsDrop({QString::fromStdString(m_files / "a.txt")});
    QVERIFY(finished.wait(20000));
    // The signal reports the upload itself, so the failed history line must not turn it into
    // false.
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(door->toolTip()));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://example.test/up/a.txt\n"));
    QVERIFY2(door->toolTip().startsWith(QStringLiteral("1 ファイルをアップロードしました")),
             qPrintable(door->toolTip()));
    // The trouble with the history follows the success message in the same tooltip and gives the
    // path, so the user can find the file.
    QVERIFY2(door->toolTip().contains(QStringLiteral("履歴ファイル ") + QString::fromStdString(HistoryPath())),
             qPrintable(door->toolTip()));
    const QList<QAction*> items = Open(*door);
    QCOMPARE(Captions(items), QStringList{QStringLiteral("(なし)")});
    QVERIFY(!items.first()->isEnabled());
    // The entry looks the same as for an empty history; the tool tip is what sets the unreadable
    // one apart.
    QVERIFY(!items.first()->toolTip().isEmpty());
}

QTEST_MAIN(RecentUploadsTest)
#include "RecentUploadsTest.moc"

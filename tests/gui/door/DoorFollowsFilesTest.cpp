// The running door follows its account files as other programs change them: the server menu and
// the active account are read again, also after a file was replaced by rename more than once.
#include "accounts/AccountStore.h"
#include "gui/door/AppSetup.h"
#include "gui/door/TfrmMain.h"
#include "gui/support/TestHome.h"
#include "support/FakeFtpServer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

using namespace velmora;
using namespace velmora::test;

namespace {

QStringList ServerItems(const TfrmMain& door)
{
    QStringList items;
    for (const QAction* a : door.mnuServer()->actions())
        items << a->text();
    return items;
}

QString CheckedServer(const TfrmMain& door)
{
    QStringList checked;
    for (const QAction* a : door.mnuServer()->actions())
        if (a->isChecked())
            checked << a->text();
    return checked.join(QLatin1Char('|'));
}

QString Host(TfrmMain& door) { return QString::fromStdString(door.state().connection().host); }

// Rewrites an existing file in place (the same file, not a replacement).
bool WriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void WriteSite(const std::string& host, const std::string& url)
{
    ListAccountNames(); // creates the account folder, which WriteAccount does not
    ServerAccount account;
    account.name = "site";
    account.host = host;
    account.user = "u";
    account.password = "p";
    account.passive = true;
    account.dir = ".";
    account.url = url;
    WriteAccount(account);
}

QString WriteLocal(const QTemporaryDir& dir, const QString& name)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(name.toUtf8()) <= 0)
        return {};
    return file.fileName();
}

struct Expected {
    QStringList items;
    QString active;
    QString host;
};

using Change = std::function<void(TestHome&)>;

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Expected)

class DoorFollowsFilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SetUpApplication(*qApp);
        for (const char* name : {"normal.bmp", "open.bmp"})
            QVERIFY(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/gui/door/resources/") + name,
                                m_pictures.filePath(name)));
        QVERIFY(QDir::setCurrent(m_pictures.path()));
    }

    // Each row: a change made on disk while the door runs with "a" active (of "a" and "b"), twice
    // in a row, and what the door shows after each.
    void followsChanges_data()
    {
        QTest::addColumn<Change>("first");
        QTest::addColumn<Expected>("afterFirst");
        QTest::addColumn<Change>("second");
        QTest::addColumn<Expected>("afterSecond");
        QTest::newRow("active account replaced by rename, twice")
            << Change([](TestHome& h) { h.addAccount("a", "host-a2"); }) << Expected{{"a", "b"}, "a", "host-a2"}
            << Change([](TestHome& h) { h.addAccount("a", "host-a3"); }) << Expected{{"a", "b"}, "a", "host-a3"};
        QTest::newRow("active account written in place, twice") << Change([](TestHome& h) {
            h.addAccount("x", "host-a4");
            QVERIFY(WriteInPlace(h.serverDir() + "a.ini", h.accountFile("x")));
        }) << Expected{{"a", "b", "x"}, "a", "host-a4"} << Change([](TestHome& h) {
            h.addAccount("y", "host-a5");
            QVERIFY(WriteInPlace(h.serverDir() + "a.ini", h.accountFile("y")));
        }) << Expected{{"a", "b", "x", "y"}, "a", "host-a5"};
        QTest::newRow("accounts added, then one removed")
            << Change([](TestHome& h) { h.addAccount("c", "host-c"); }) << Expected{{"a", "b", "c"}, "a", "host-a"}
            << Change([](TestHome&) { DeleteAccount("b"); }) << Expected{{"a", "c"}, "a", "host-a"};
        QTest::newRow("the active account removed: the first listed, as after editing the list")
            << Change([](TestHome&) { DeleteAccount("a"); }) << Expected{{"b"}, "b", "host-b"}
            << Change([](TestHome& h) { h.addAccount("a", "host-a6"); }) << Expected{{"a", "b"}, "b", "host-b"};
    }
    void followsChanges()
    {
        QFETCH(Change, first);
        QFETCH(Expected, afterFirst);
        QFETCH(Change, second);
        QFETCH(Expected, afterSecond);
        TestHome home;
        home.addAccount("a", "host-a");
        home.addAccount("b", "host-b");
        TfrmMain door;
        QCOMPARE(CheckedServer(door), QStringLiteral("a"));

        for (const auto& [change, expected] : {std::pair{first, afterFirst}, std::pair{second, afterSecond}}) {
            change(home);
            QTRY_COMPARE_WITH_TIMEOUT(ServerItems(door), expected.items, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(Host(door), expected.host, 10000);
            QCOMPARE(CheckedServer(door), expected.active);
            QCOMPARE(QString::fromStdString(door.state().name()), expected.active);
        }
    }

    // An account changed while its upload runs: the running upload keeps what it started with (the
    // address of its later file included); the next drop takes the file as it is now.
    void changeDuringAnUploadCountsFromTheNextDrop()
    {
        // A server that holds the first file's reply until told (a real one cannot be made to).
        velmora::test::FakeFtpServer server;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> holding{false};
        server.On("STOR", [&](velmora::test::FakeSession& session, const std::string& name) {
            session.Reply("150 Ok to send data.");
            const std::string data = session.ReceiveData();
            if (!holding.exchange(true))
                released.wait_for(std::chrono::seconds(30));
            server.Keep(name, data);
            session.Reply("226 Transfer complete.");
        });
        server.Start();
        TestHome home;
        WriteSite(server.Host(), "http://old.test/");
        QTemporaryDir files;
        const QString one = WriteLocal(files, "one.txt");
        const QString two = WriteLocal(files, "two.txt");
        const QString three = WriteLocal(files, "three.txt");
        TfrmMain door;
        QSignalSpy finished(&door, &TfrmMain::uploadFinished);

        door.dropsDrop({one, two});
        QTRY_VERIFY_WITH_TIMEOUT(holding.load(), 20000);
        WriteSite(server.Host(), "http://new.test/");
        QTest::qWait(500); // time for the door to notice the change while the upload still runs
        release.set_value();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("http://old.test/one.txt\nhttp://old.test/two.txt\n"));

        door.dropsDrop({three});
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://new.test/three.txt\n"));
    }

private:
    QTemporaryDir m_pictures;
};

QTEST_MAIN(DoorFollowsFilesTest)
#include "DoorFollowsFilesTest.moc"

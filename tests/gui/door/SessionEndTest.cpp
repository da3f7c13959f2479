// The session ends the door as its menu's exit does: a real SIGTERM or SIGHUP to the process, or
// the application quitting, writes the settings and closes the door; at that moment nobody
// answers a box, so a settings file that cannot be written does not keep the door open.
#include "BoxCatcher.h"
#include "gui/support/TestHome.h"

#include "accounts/AccountStore.h"
#include "gui/door/AppSetup.h"
#include "gui/door/SessionEnd.h"
#include "gui/door/TfrmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace velmora;

class SessionEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(*qApp); }

    void signalEndsTheDoorAsItsExitDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("writable");
        QTest::newRow("SIGTERM") << SIGTERM << true;
        QTest::newRow("SIGHUP") << SIGHUP << true;
        QTest::newRow("SIGTERM, settings refused") << SIGTERM << false;
    }
    void signalEndsTheDoorAsItsExitDoes()
    {
        QFETCH(int, signal);
        QFETCH(bool, writable);
        velmora::test::TestHome home;
        home.addAccount(QStringLiteral("site"));
        const QString settings = home.path() + "settings.ini";
        if (!writable)
            QVERIFY(QDir().mkpath(settings)); // a folder where the file should be
        velmora::test::BoxCatcher boxes;
        TfrmMain door;
        const QStringList boxesAtStart = boxes.texts(); // a refused file is told at start already
        SessionEnd sessionEnd(door);
        QSignalSpy closed(&door, &TfrmMain::closed);
        door.show();
        door.move(123, 45);
        QVERIFY(::raise(signal) == 0);
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!door.isVisible());
        QCOMPARE(boxes.texts(), boxesAtStart);
        if (!writable)
            return;
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("WindowLeft=123\r\nWindowTop=45\r\nCopyURLAfterUpload=1\r\nCurrentServer=site\r\n"),
                 text.constData());
    }

    // The session manager ends a session by making the application quit, without closing the door.
    void quittingApplicationWritesTheSettings()
    {
        velmora::test::TestHome home;
        home.addAccount(QStringLiteral("site"));
        TfrmMain door;
        SessionEnd sessionEnd(door);
        QSignalSpy closed(&door, &TfrmMain::closed);
        door.show();
        door.move(321, 54);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCOMPARE(qApp->exec(), 0);
        QCOMPARE(closed.count(), 1);
        QFile file(home.path() + "settings.ini");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("WindowLeft=321\r\nWindowTop=54\r\n"), text.constData());
    }
};

QTEST_MAIN(SessionEndTest)
#include "SessionEndTest.moc"

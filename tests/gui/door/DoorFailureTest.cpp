// A failed drop is seen on the door without a box: the red mark over the picture until the next
// drop starts or its time passes, and the reason shown at once at the door. Against real servers.
#include "gui/support/TestHome.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include "accounts/AccountStore.h"
#include "gui/door/AppSetup.h"
#include "gui/door/DoorPictures.h"
#include "gui/door/FailureMark.h"
#include "gui/door/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

using namespace velmora;

namespace {

// Drives a real door window through a refused drop and then a successful one, and checks a
// FailureMark by itself with a short time. AddAccount stores the accounts "bad" and "good" before
// the door reads them for its menu, and Choose switches between them as a click would. RedPixels
// and ShownToolTip read back what is on screen. Both drops report to one uploadFinished spy, so
// entry 0 is the failure and entry 1 the success.
void AddAccount(const std::string& name, const std::string& host, const std::string& user, const std::string& password)
{
    // Called for its side effect: it creates the account folder, which WriteAccount does not.
    ListAccountNames();
    ServerAccount account;
    account.name = name;
    account.host = host;
    account.user = user;
    account.password = password;
    account.passive = true;
    account.dir = ".";
    account.url = "http://example.test/";
    WriteAccount(account);
}

// Pixels a person calls red.
int RedPixels(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            // The condition adds 1 or 0: (200, 50, 50) counts, (200, 90, 50) does not, and white
            // fails because its green and blue are high too.
            count += c.red() > 180 && c.green() < 70 && c.blue() < 70;
        }
    return count;
}

// The text of the tooltip shown now; empty when none is.
QString ShownToolTip()
{
    // Qt's tooltip widget is a private class, so it can only be found by its class name; it
    // derives from QLabel, which makes the cast valid.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return static_cast<QLabel*>(w)->text();
    return {};
}

void Choose(TfrmMain& door, const QString& server)
{
    for (QAction* item : door.mnuServer()->actions())
        if (item->text() == server)
            item->trigger();
}

} // namespace

class DoorFailureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(*qApp); }

    void failedDropShowsTheMarkAndItsReasonUntilTheNextDrop_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("login refused") << true;
        QTest::newRow("nobody listening") << false;
    }
    void failedDropShowsTheMarkAndItsReasonUntilTheNextDrop()
    {
        QFETCH(bool, listening);
        velmora::test::TestHome home;
        velmora::test::PyftpdServer server;
        velmora::test::TempDir files;
        velmora::test::WriteFile(files / "a.txt", "a");
        // With nobody listening the connection itself fails and the password plays no part. The
        // real server runs in both rows all the same, because "good" needs it.
        AddAccount("bad", listening ? server.Host() : "127.0.0.1:1", server.User(), "wrong password");
        AddAccount("good", server.Host(), server.User(), server.Password());

        TfrmMain door;
        door.BuildServerMenu("bad");
        door.show();
        QVERIFY(QTest::qWaitForWindowExposed(&door));
        // The plain picture has no red of its own, so red counted after the drop can only come
        // from the mark.
        QCOMPARE(RedPixels(door.grab().toImage()), 0);
        QSignalSpy finished(&door, &TfrmMain::uploadFinished);

        door.dropsDrop({QString::fromStdString(files / "a.txt")});
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        const QString reason = finished.at(0).at(1).toString();
        QVERIFY(!reason.isEmpty());
        QVERIFY(door.failureMark().shown());
        QVERIFY(RedPixels(door.grab().toImage()) > 40);
        // Shown without hovering, and kept as the door's tooltip.
        QTRY_VERIFY(ShownToolTip().contains(reason));
        QVERIFY(door.toolTip().contains(reason));
        QVERIFY(!std::filesystem::exists(server.Root() + "/a.txt"));

        // The next drop starting takes the mark away; its success looks as always.
        Choose(door, QStringLiteral("good"));
        door.dropsDrop({QString::fromStdString(files / "a.txt")});
        // The spy is not cleared between the drops; wait() returns on the next emission, which
        // becomes entry 1.
        QVERIFY(finished.wait(30000));
        QVERIFY2(finished.at(1).at(0).toBool(), qPrintable(finished.at(1).at(1).toString()));
        QVERIFY(!door.failureMark().shown());
        QCOMPARE(door.grab().toImage().convertToFormat(QImage::Format_RGB32),
                 door.picture(kDoorClosed).toImage().convertToFormat(QImage::Format_RGB32));
        QVERIFY(door.toolTip().startsWith(QStringLiteral("1 ファイルをアップロードしました")));
    }

    void markGoesWhenItsTimeHasPassed()
    {
        FailureMark mark(50);
        QSignalSpy changed(&mark, &FailureMark::changed);
        mark.Show();
        QVERIFY(mark.shown());
        QTRY_VERIFY(!mark.shown());
        // One signal for Show() and one for the time running out.
        QCOMPARE(changed.count(), 2);
        mark.Show();
        mark.Clear();
        QVERIFY(!mark.shown());
    }
};

QTEST_MAIN(DoorFailureTest)
#include "DoorFailureTest.moc"

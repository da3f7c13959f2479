// Dialogs and the always-on-top door: where a dialog goes so that the door never covers it, and
// the dialogs of the program placed so as they appear (transient for the door, beside it).
#include "gui/door/DialogPlacement.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/accounts/TfrmAccountList.h"
#include "gui/door/AppSetup.h"
#include "gui/door/DialogsBesideDoor.h"
#include "gui/door/TfrmAbout.h"
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"
#include "gui/widgets/ErrorBox.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace velmora;
using namespace velmora::test;

namespace {

// A made-up screen for the pure geometry tests, so their numbers hold on any machine. Its last
// pixel is (1023, 767), as QRect counts from the top left corner.
const QRect kScreen(0, 0, 1024, 768);
const QSize kDoor(40, 40);

} // namespace

// BesideDoor and CoversDoor are first tested as plain arithmetic on rectangles. The last test then
// opens real dialogs with the DialogsBesideDoor filter installed and checks where they came up.
class DialogPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(*qApp); }

    // Wherever the door is, a dialog that fits somewhere around it lands clear of it, whole on
    // the screen.
    void besideTheDoor_data()
    {
        QTest::addColumn<QPoint>("door");
        QTest::addColumn<QSize>("frame");
        const QSize about(295, 152);
        const QSize list(374, 305);
        // With the door at (492, 364) there are 492 pixels free on its left and right and 364
        // above and below, so both the 295 and the 374 wide frame fit at a side.
        QTest::newRow("centre, about box") << QPoint(492, 364) << about;
        QTest::newRow("centre, account list") << QPoint(492, 364) << list;
        QTest::newRow("right edge") << QPoint(984, 364) << list;
        QTest::newRow("left edge") << QPoint(0, 364) << list;
        QTest::newRow("top left corner") << QPoint(0, 0) << about;
        QTest::newRow("bottom right corner") << QPoint(984, 728) << list;
        // 600 is more than the 492 free on either side, but below the door 768 - 80 = 688 rows are
        // left for a height of 400.
        QTest::newRow("wider than either side, room below") << QPoint(492, 40) << QSize(600, 400);
        QTest::newRow("wider than either side, room above") << QPoint(492, 700) << QSize(600, 400);
        // Only 14 columns and 20 rows of this door are on the screen, and the dialog must still be
        // whole on it.
        QTest::newRow("half off the screen") << QPoint(1010, -20) << about;
        QTest::newRow("door above the screen, a question") << QPoint(100, -30) << QSize(300, 200);
        QTest::newRow("door at the bottom edge, a question") << QPoint(100, 740) << QSize(300, 200);
        QTest::newRow("no room right, a question") << QPoint(900, 100) << QSize(300, 200);
    }
    void besideTheDoor()
    {
        QFETCH(QPoint, door);
        QFETCH(QSize, frame);
        const QRect doorRect(door, kDoor);
        // BesideDoor gives only the top left corner, so the frame size is put back to get the
        // rectangle to check.
        const QRect placed(BesideDoor(frame, doorRect, kScreen), frame);
        QVERIFY2(kScreen.contains(placed), qPrintable(QString("%1,%2").arg(placed.x()).arg(placed.y())));
        QVERIFY2(!placed.intersects(doorRect), qPrintable(QString("%1,%2").arg(placed.x()).arg(placed.y())));
        QVERIFY(!CoversDoor(placed, doorRect, kScreen));
    }

    // A dialog too large for the room around the door still opens on the screen.
    void tooLargeStaysOnTheScreen()
    {
        // Neither 492 columns nor 364 rows can take 1000x700, so overlapping the door is
        // unavoidable and only staying on the screen is checked.
        const QRect placed(BesideDoor(QSize(1000, 700), QRect(QPoint(492, 364), kDoor), kScreen), QSize(1000, 700));
        QVERIFY(kScreen.contains(placed));
    }

    void coversDoor_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("covers");
        QTest::newRow("over the door") << QRect(400, 300, 300, 200) << true;
        // The door covers x 492 to 531 and y 364 to 403, so this frame shares exactly its last
        // pixel, (531, 403).
        QTest::newRow("touching one pixel of it") << QRect(531, 403, 100, 100) << true;
        QTest::newRow("clear of it") << QRect(540, 364, 300, 200) << false;
        // This frame does not touch the door, yet true is expected: a frame outside the door's
        // screen counts as covering too.
        QTest::newRow("on another screen") << QRect(1100, 100, 300, 200) << true;
    }
    void coversDoor()
    {
        QFETCH(QRect, frame);
        QFETCH(bool, covers);
        QCOMPARE(CoversDoor(frame, QRect(QPoint(492, 364), kDoor), kScreen), covers);
    }

    // The program's dialogs as they appear while the door is shown: each is transient for the
    // door and none lies under it; one whose own place is clear of the door keeps that place.
    void dialogsAppearBesideTheDoor_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QPoint>("door");
        QTest::addColumn<bool>("keepsItsPlace");
        QTest::newRow("about box, door in the centre") << "about" << QPoint(492, 364) << false;
        QTest::newRow("error box over the door") << "error" << QPoint(492, 364) << false;
        QTest::newRow("account list, door under its place") << "list" << QPoint(492, 364) << false;
        QTest::newRow("edit dialog, door under its place") << "edit" << QPoint(300, 400) << false;
        QTest::newRow("account list, door elsewhere") << "list" << QPoint(900, 700) << true;
    }
    void dialogsAppearBesideTheDoor()
    {
        QFETCH(QString, dialog);
        QFETCH(QPoint, door);
        QFETCH(bool, keepsItsPlace);
        TestHome home;
        QWidget doorWindow(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        doorWindow.setFixedSize(kDoor);
        doorWindow.move(door);
        doorWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&doorWindow));
        DialogsBesideDoor besideDoor(doorWindow);
        // Installed on the application, the filter sees the events of all its widgets, including
        // dialogs created later.
        qApp->installEventFilter(&besideDoor);

        TfrmAbout about;
        TfrmAccountEdit edit;
        TfrmAccountList list(edit);
        // Read before exec(), while no filter has moved the dialog. Only the row that keeps its
        // place uses the value.
        const QPoint designed = dialog == "list" ? list.pos() : edit.pos();
        QRect shownAt;
        QWindow* transientFor = nullptr;
        ModalScript script;
        // The dialogs are of different classes, so they are matched by window type. The door is a
        // Qt::Tool and does not match.
        script.then([](QWidget* w) { return w->windowType() == Qt::Dialog; },
                    [&](QWidget* w) {
                        // Place and parent are recorded while the dialog is open, then Escape ends
                        // its modal loop so that exec() below can return.
                        shownAt = w->frameGeometry();
                        transientFor = w->windowHandle()->transientParent();
                        QTest::keyClick(w, Qt::Key_Escape);
                    });
        if (dialog == "about")
            about.exec();
        else if (dialog == "error")
            ShowErrorBox(&doorWindow, QStringLiteral("接続できません"));
        else if (dialog == "list")
            list.exec();
        else
            edit.exec();
        // This comes first because without a dialog shownAt stays null, and a null rectangle
        // intersects nothing.
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(transientFor, doorWindow.windowHandle());
        const QRect doorRect(door, kDoor);
        QVERIFY2(
            !shownAt.intersects(doorRect),
            qPrintable(
                QString("%1,%2 %3x%4").arg(shownAt.x()).arg(shownAt.y()).arg(shownAt.width()).arg(shownAt.height())));
        // Real windows open on the real screen, so its available area is used here and not
        // kScreen.
        QVERIFY(doorWindow.screen()->availableGeometry().contains(shownAt));
        if (keepsItsPlace)
            QCOMPARE(shownAt.topLeft(), designed);
    }
};

QTEST_MAIN(DialogPlacementTest)
#include "DialogPlacementTest.moc"

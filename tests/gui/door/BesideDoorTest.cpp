// Where a question stands so that the door stays in sight: beside it, on its screen.
#include "gui/door/BesideDoor.h"

#include <QTest>

using namespace velmora;

class BesideDoorTest : public QObject {
    Q_OBJECT
private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("door");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1024, 768);
        // The window is 300 x 200 in every row.
        QTest::newRow("right of a centred door") << QRect(492, 364, 40, 40) << screen << QPoint(540, 364);
        QTest::newRow("left where the right has no room") << QRect(900, 100, 40, 40) << screen << QPoint(592, 100);
        QTest::newRow("raised at the bottom edge") << QRect(100, 740, 40, 40) << screen << QPoint(148, 568);
        QTest::newRow("door above the screen") << QRect(100, -30, 40, 40) << screen << QPoint(148, 0);
        QTest::newRow("second screen") << QRect(1100, 50, 40, 40) << QRect(1024, 0, 1280, 1024) << QPoint(1148, 50);
        QTest::newRow("too narrow a screen") << QRect(100, 10, 40, 40) << QRect(0, 0, 320, 240) << QPoint(0, 10);
    }
    void placement()
    {
        QFETCH(QRect, door);
        QFETCH(QRect, screen);
        QFETCH(QPoint, expected);
        const QPoint at = PlaceBeside(door, QSize(300, 200), screen);
        QCOMPARE(at, expected);
        QVERIFY(screen.contains(QRect(at, QSize(300, 200))));
    }
};

QTEST_MAIN(BesideDoorTest)
#include "BesideDoorTest.moc"

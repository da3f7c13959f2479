// The door's position as the window system gives it (device pixels) in the logical pixels that
// move() takes, so a door on a scaled screen comes back where it was closed.
#include "gui/door/ScreenPixels.h"

#include <QTest>

using namespace velmora;

class ScreenPixelsTest : public QObject {
    Q_OBJECT
private slots:
    void logicalFromDevice_data()
    {
        QTest::addColumn<QPoint>("device");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QPoint>("logical");
        QTest::newRow("scale 1 keeps the value") << QPoint(492, 364) << 1.0 << QPoint() << QPoint(492, 364);
        QTest::newRow("scale 2") << QPoint(984, 728) << 2.0 << QPoint() << QPoint(492, 364);
        QTest::newRow("scale 1.5") << QPoint(150, 300) << 1.5 << QPoint() << QPoint(100, 200);
        QTest::newRow("second screen keeps its origin")
            << QPoint(1024 + 200, 100) << 2.0 << QPoint(1024, 0) << QPoint(1024 + 100, 50);
        QTest::newRow("left of the primary screen") << QPoint(-100, 10) << 2.0 << QPoint() << QPoint(-50, 5);
        QTest::newRow("no ratio known") << QPoint(7, 9) << 0.0 << QPoint() << QPoint(7, 9);
    }
    void logicalFromDevice()
    {
        QFETCH(QPoint, device);
        QFETCH(qreal, ratio);
        QFETCH(QPoint, origin);
        QFETCH(QPoint, logical);
        QCOMPARE(LogicalFromDevice(device, ratio, origin), logical);
    }
};

QTEST_APPLESS_MAIN(ScreenPixelsTest)
#include "ScreenPixelsTest.moc"

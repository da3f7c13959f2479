// How anchored controls follow a resize of their dialog.
#include "gui/widgets/Anchors.h"

#include <QTest>

using namespace velmora;

class AnchorsTest : public QObject {
    Q_OBJECT
private slots:
    void anchoredRect_data()
    {
        QTest::addColumn<QRect>("design");
        QTest::addColumn<int>("anchors");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("expected");
        const QSize grown(458, 343); // 100 wider and higher than designed
        // The anchors travel as int, a type QTest already knows, and the test turns them back into
        // flags.
        const int all = int(Anchors(Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom));
        const int topRight = int(Anchors(Anchor::Top | Anchor::Right));
        const int bottomRight = int(Anchors(Anchor::Bottom | Anchor::Right));
        const int topLeft = int(Anchors(Anchor::Left | Anchor::Top));
        // Anchored on both sides, the size takes the whole growth: 263 + 100 by 229 + 100, with
        // the corner in place.
        QTest::newRow("list grows") << QRect(8, 8, 263, 229) << all << grown << QRect(8, 8, 363, 329);
        // Anchored only on the far side, the position moves, 278 + 100, and the size stays.
        QTest::newRow("top right moves right") << QRect(278, 16, 75, 25) << topRight << grown << QRect(378, 16, 75, 25);
        QTest::newRow("bottom right moves both")
            << QRect(278, 212, 75, 25) << bottomRight << grown << QRect(378, 312, 75, 25);
        QTest::newRow("top left stays") << QRect(152, 96, 145, 97) << topLeft << grown << QRect(152, 96, 145, 97);
        // 246 narrower and 70 lower than designed: 263 - 246 = 17 and 229 - 70 = 159.
        QTest::newRow("list at the minimum size")
            << QRect(8, 8, 263, 229) << all << QSize(112, 173) << QRect(8, 8, 17, 159);
        // 348 narrower and 233 lower would give -85 by -4, so both are held at 0.
        QTest::newRow("never a negative size") << QRect(8, 8, 263, 229) << all << QSize(10, 10) << QRect(8, 8, 0, 0);
    }
    void anchoredRect()
    {
        QFETCH(QRect, design);
        QFETCH(int, anchors);
        QFETCH(QSize, client);
        QFETCH(QRect, expected);
        // 358 by 243 is the client size that the design rectangles of the rows belong to.
        QCOMPARE(AnchoredRect(design, QSize(358, 243), client, Anchors::fromInt(anchors)), expected);
    }
};

QTEST_APPLESS_MAIN(AnchorsTest)
#include "AnchorsTest.moc"

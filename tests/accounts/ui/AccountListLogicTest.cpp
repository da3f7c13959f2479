// The list dialog's plain logic: which line a new account selects, the texts it shows, and how
// anchored controls follow a resize.
#include "accounts/ui/AccountListLogic.h"
#include "accounts/ui/Anchors.h"

#include <QTest>

using namespace velmora;

// Qt Test runs a check once for each row of the slot that has the same name plus _data. QFETCH
// finds a column by its name, so the names in both slots must agree.
class AccountListLogicTest : public QObject {
    Q_OBJECT
private slots:
    void lineAfterNew_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("line");
        const QStringList abc{"Alpha", "beta", "Gamma"};
        QTest::newRow("exact") << abc << "beta" << 1;
        QTest::newRow("other letter case") << abc << "GAMMA" << 2;
        // No match has two answers: 0 while there is a line to select, and -1 when the list is
        // empty.
        QTest::newRow("not listed gives the first line") << abc << "delta" << 0;
        QTest::newRow("empty list") << QStringList{} << "x" << -1;
        QTest::newRow("empty name listed") << QStringList{"", "a"} << "" << 0;
        // The case variant stands first here, so a search that took the first match without regard
        // to case would give 0.
        QTest::newRow("exact preferred over a case variant") << QStringList{"ab", "AB"} << "AB" << 1;
        // The store folds ASCII letters only: a full-width variant is another account.
        QTest::newRow("full-width letters do not fold")
            << QStringList{"x", QString::fromUtf8("ａｂ")} << QString::fromUtf8("ＡＢ") << 0;
        QTest::newRow("japanese") << QStringList{"a", QString::fromUtf8("ぼくのサーバー")}
                                  << QString::fromUtf8("ぼくのサーバー") << 1;
    }
    void lineAfterNew()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, name);
        QFETCH(int, line);
        QCOMPARE(LineAfterNew(lines, name), line);
    }

    void texts()
    {
        QCOMPARE(DeleteQuestion(QString::fromUtf8("ぼくのサーバー")),
                 QString::fromUtf8("ぼくのサーバーを削除してもよろしいですか？"));
        QCOMPARE(ListIndexError(-1), QString::fromUtf8("リストのインデックスが範囲を超えています (-1)"));
    }

    void anchoredRect_data()
    {
        QTest::addColumn<QRect>("design");
        QTest::addColumn<int>("anchors");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("expected");
        const QSize grown(458, 343); // 100 wider and higher than designed
        // The flags pass through the table as int, and anchoredRect() turns them back with
        // Anchors::fromInt.
        const int all = int(Anchors(Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom));
        const int topRight = int(Anchors(Anchor::Top | Anchor::Right));
        const int bottomRight = int(Anchors(Anchor::Bottom | Anchor::Right));
        const int topLeft = int(Anchors(Anchor::Left | Anchor::Top));
        // Held on both sides, the control takes up the growth: 263 + 100 = 363 wide and 229 + 100
        // = 329 high.
        QTest::newRow("list grows") << QRect(8, 8, 263, 229) << all << grown << QRect(8, 8, 363, 329);
        // Held at the right but not at the left, it keeps its size and moves: 278 + 100 = 378. Its
        // top stays at 16.
        QTest::newRow("top right moves right") << QRect(278, 16, 75, 25) << topRight << grown
                                               << QRect(378, 16, 75, 25);
        QTest::newRow("bottom right moves both") << QRect(278, 212, 75, 25) << bottomRight << grown
                                                 << QRect(378, 312, 75, 25);
        QTest::newRow("top left stays") << QRect(152, 96, 145, 97) << topLeft << grown
                                        << QRect(152, 96, 145, 97);
        // The client is 246 narrower and 70 lower than the design size of 358 x 243, so 263 - 246
        // = 17 and 229 - 70 = 159.
        QTest::newRow("list at the minimum size") << QRect(8, 8, 263, 229) << all << QSize(112, 173)
                                                  << QRect(8, 8, 17, 159);
        // Here 263 - 348 = -85 and 229 - 233 = -4, and both are held at 0. The corner stays at 8,
        // 8.
        QTest::newRow("never a negative size") << QRect(8, 8, 263, 229) << all << QSize(10, 10)
                                               << QRect(8, 8, 0, 0);
    }
    void anchoredRect()
    {
        QFETCH(QRect, design);
        QFETCH(int, anchors);
        QFETCH(QSize, client);
        QFETCH(QRect, expected);
        QCOMPARE(AnchoredRect(design, QSize(358, 243), client, Anchors::fromInt(anchors)), expected);
    }
};

// No application object is created, so the code checked here has to work without one.
QTEST_APPLESS_MAIN(AccountListLogicTest)
#include "AccountListLogicTest.moc"

// The about box: its layout, its text and the three ways to close it.
#include "app/Version.h"
#include "gui/door/AppSetup.h"
#include "gui/door/TfrmAbout.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using velmora::TfrmAbout;

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { velmora::SetUpApplication(*qApp); }

    void layoutAndText()
    {
        TfrmAbout about;
        QCOMPARE(about.windowTitle(), QStringLiteral("バージョン情報"));
        QCOMPARE(about.size(), QSize(279, 112));
        QCOMPARE(about.minimumSize(), about.maximumSize());
        const QStringList lines = about.labelText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        // The title and the version the command line's --version prints.
        QCOMPARE(lines[0], QStringLiteral("Velmora ") + QString::fromUtf8(velmora::kVersion));
        QVERIFY(QRegularExpression(QStringLiteral("^Velmora \\d+\\.\\d+\\.\\d+$")).match(lines[0]).hasMatch());
        // The longest line still fits beside the picture.
        auto* label = about.findChild<QLabel*>(QStringLiteral("lbl"));
        QVERIFY(label->geometry().right() < about.width());
        QVERIFY(lines[2].startsWith(QStringLiteral("https://")));
        auto* icon = about.findChild<QLabel*>(QStringLiteral("imgIcon"));
        QCOMPARE(icon->geometry(), QRect(8, 16, 48, 48));
        QCOMPARE(icon->pixmap().size(), QSize(48, 48));
        QCOMPARE(about.findChild<QWidget*>(QStringLiteral("Bevel1"))->geometry(), QRect(8, 16, 49, 49));
        QCOMPARE(about.findChild<QWidget*>(QStringLiteral("Bevel2"))->geometry(), QRect(8, 64, 265, 10));
        auto* ok = about.findChild<QPushButton*>(QStringLiteral("btnClose"));
        QCOMPARE(ok->text(), QStringLiteral("OK(&O)"));
        QCOMPARE(ok->geometry(), QRect(200, 80, 75, 25));
        QVERIFY(ok->isDefault());
        // Japanese is drawn with the proportional IPA face, not a fixed-width fallback.
        QCOMPARE(about.font().pixelSize(), 12);
        QCOMPARE(QFontInfo(about.font()).family(), QStringLiteral("IPAPGothic"));
    }

    void closes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << QStringLiteral("enter");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("click") << QStringLiteral("click");
    }

    void closes()
    {
        QFETCH(QString, how);
        TfrmAbout about;
        QTimer::singleShot(0, &about, [&] {
            if (how == QLatin1String("enter"))
                QTest::keyClick(&about, Qt::Key_Return);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&about, Qt::Key_Escape);
            else
                QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
        });
        QTimer::singleShot(5000, &about, [&] { about.done(-1); }); // never hang
        QCOMPARE(about.exec(), int(QDialog::Accepted));
        QVERIFY(!about.isVisible());
    }
};

QTEST_MAIN(AboutTest)
#include "AboutTest.moc"

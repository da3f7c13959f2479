// A tooltip shown in answer to a key is shown again once that key is released, and only then.
#include "gui/door/ShowAfterKeys.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

using namespace velmora;

namespace {

// One step of what the user does after the tooltip was asked for.
enum class Step { ReleaseV, ReleaseCtrl, PressV, PressMouse, ReleaseVRepeated };

} // namespace

// Makes Step known to Qt's meta-type system, through which the QList<Step> column and its QFETCH
// pass.
Q_DECLARE_METATYPE(Step)

class ShowAfterKeysTest : public QObject {
    Q_OBJECT
private slots:
    void showsAgainAfterTheAskingKeyIsReleased_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("shown");
        // Two releases but one show: the first release uses up the request, so the second finds
        // nothing left to answer.
        QTest::newRow("V released") << QList<Step>{Step::ReleaseV, Step::ReleaseV} << 1;
        QTest::newRow("Ctrl released first, then V") << QList<Step>{Step::ReleaseCtrl, Step::ReleaseV} << 1;
        QTest::newRow("a repeat before the release") << QList<Step>{Step::ReleaseVRepeated, Step::ReleaseV} << 1;
        // A press in between drops the request, so the release after it shows nothing.
        QTest::newRow("a new key pressed first") << QList<Step>{Step::PressV, Step::ReleaseV} << 0;
        QTest::newRow("chosen with the mouse") << QList<Step>{Step::PressMouse, Step::ReleaseV} << 0;
    }
    void showsAgainAfterTheAskingKeyIsReleased()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(int, shown);
        QWidget widget;
        int shows = 0;
        // Nothing ties this object to the widget, so it has to notice the key and mouse events of
        // the application as a whole.
        ShowAfterKeys again([&] { ++shows; });
        again.Arm();
        for (Step step : steps) {
            switch (step) {
            case Step::ReleaseV:
                QTest::keyRelease(&widget, Qt::Key_V, Qt::ControlModifier);
                break;
            case Step::ReleaseCtrl:
                QTest::keyRelease(&widget, Qt::Key_Control);
                break;
            case Step::PressV:
                QTest::keyPress(&widget, Qt::Key_V);
                break;
            case Step::PressMouse:
                QTest::mousePress(&widget, Qt::LeftButton);
                break;
            case Step::ReleaseVRepeated: {
                // QTest::keyRelease() cannot mark an event as an auto-repeat, so the event is
                // built by hand; the last argument is that mark.
                QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QString(), true);
                QCoreApplication::sendEvent(&widget, &repeat);
                break;
            }
            }
            // Lets a show that was put off to the event loop run, and be counted, before the next
            // step.
            QCoreApplication::processEvents();
        }
        QCOMPARE(shows, shown);
    }
};

QTEST_MAIN(ShowAfterKeysTest)
#include "ShowAfterKeysTest.moc"

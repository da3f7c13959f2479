// The frames of the program's dialogs: the fixed-size ones offer no minimise or maximise button
// (the window manager must not be left to decide), the resizable account list keeps its own.
#include "gui/accounts/FirstAccountFlow.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/accounts/TfrmAccountList.h"
#include "gui/door/TfrmAbout.h"
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"
#include "gui/widgets/ConfirmBox.h"
#include "gui/widgets/ErrorBox.h"

#include <QTest>

#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

struct Frame {
    Qt::WindowFlags flags;
    QSize minimum;
    QSize maximum;
};

Frame FrameOf(const QWidget* w) { return {w->windowFlags(), w->minimumSize(), w->maximumSize()}; }

// Opens a message box the way the program does and reads its frame while it is shown.
Frame MessageBoxFrame(const QString& objectName, const std::function<void()>& open, bool thenEditDialog)
{
    Frame frame;
    ModalScript script;
    script.then(HasObjectName(objectName), [&](QWidget* box) {
        frame = FrameOf(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    if (thenEditDialog)
        script.then(Is<TfrmAccountEdit>(), [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    open();
    if (!script.finished())
        qWarning("%s", qPrintable(script.failure()));
    return frame;
}

} // namespace

class DialogFramesTest : public QObject {
    Q_OBJECT
private slots:
    void fixedDialogsHaveNoMinimiseOrMaximise_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("about box") << "about";
        QTest::newRow("account edit") << "edit";
        QTest::newRow("first-run notice") << "first run";
        QTest::newRow("confirmation") << "confirm";
        QTest::newRow("error box") << "error";
    }
    void fixedDialogsHaveNoMinimiseOrMaximise()
    {
        QFETCH(QString, dialog);
        TestHome home; // empty: the first run starts with its notice
        Frame frame;
        if (dialog == "about") {
            TfrmAbout about;
            frame = FrameOf(&about);
        } else if (dialog == "edit") {
            TfrmAccountEdit edit;
            frame = FrameOf(&edit);
        } else if (dialog == "first run") {
            frame = MessageBoxFrame(
                "velmoraFirstRunBox", [] { RunFirstAccountFlow(); }, true);
        } else if (dialog == "confirm") {
            frame = MessageBoxFrame(
                "velmoraConfirmBox", [] { AskConfirmation(nullptr, "?"); }, false);
        } else {
            frame = MessageBoxFrame(
                "velmoraErrorBox", [] { ShowErrorBox(nullptr, "!"); }, false);
        }
        QVERIFY(frame.flags.testFlag(Qt::CustomizeWindowHint)); // the frame is ours to say
        QVERIFY(!frame.flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!frame.flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(frame.flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(frame.flags.testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(frame.flags & Qt::WindowType_Mask, Qt::Dialog);
        if (dialog == "about" || dialog == "edit")
            QCOMPARE(frame.minimum, frame.maximum);
    }

    void accountListKeepsAResizableFrame()
    {
        TestHome home;
        TfrmAccountEdit edit;
        TfrmAccountList list(edit);
        const Frame frame = FrameOf(&list);
        QVERIFY(!frame.flags.testFlag(Qt::CustomizeWindowHint));
        QCOMPARE(frame.flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(frame.maximum.width() > frame.minimum.width());
        QVERIFY(frame.maximum.height() > frame.minimum.height());
    }
};

QTEST_MAIN(DialogFramesTest)
#include "DialogFramesTest.moc"

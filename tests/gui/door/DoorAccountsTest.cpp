// The door's account flows: the first run before the door exists, and editing the server list
// from its menu, with the account selected in the list becoming the active one.
#include "accounts/AccountStore.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/accounts/TfrmAccountList.h"
#include "gui/door/AppSetup.h"
#include "gui/door/TfrmMain.h"
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"
#include "platform/TextEncoding.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// The message boxes are recognised by object name, while the account dialogs in the tests below
// are matched by class.
const ModalScript::Match kNotice = HasObjectName(QStringLiteral("velmoraFirstRunBox"));
const ModalScript::Match kConfirmBox = HasObjectName(QStringLiteral("velmoraConfirmBox"));
const ModalScript::Match kErrorBox = HasObjectName(QStringLiteral("velmoraErrorBox"));

// Joins the texts of all checked items, so two checked accounts give "a|b" and fail a comparison
// with one name. With none checked the result is empty.
QString CheckedServer(const TfrmMain& door)
{
    QStringList checked;
    for (const QAction* a : door.mnuServer()->actions())
        if (a->isChecked())
            checked << a->text();
    return checked.join(QLatin1Char('|'));
}

// The texts come in menu order, so comparing the list checks the sorting as well as the contents.
QStringList ServerItems(const TfrmMain& door)
{
    QStringList items;
    for (const QAction* a : door.mnuServer()->actions())
        items << a->text();
    return items;
}

// Presses a button the way a user does, at its centre. The name must be the object name of a
// QPushButton somewhere inside the window.
void Click(QWidget* window, const char* name)
{
    QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
}

// The line counts from 0. An item view takes its mouse events on the viewport, and
// visualItemRect() is in viewport coordinates, so the click has to go there and not to the list
// widget itself.
void ClickLine(QWidget* listDialog, int line)
{
    auto* list = listDialog->findChild<QListWidget*>(QStringLiteral("lstAcList"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(line)).center());
}

// A file that cannot be opened reads as empty, so a caller looking for a text in it fails in the
// same way as when the text is absent.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test has its own TestHome for accounts and settings. The dialogs are modal and run inside
// the call that opens them, either the constructor of TfrmMain or the trigger of a menu action, so
// the ModalScript answers must be queued before that call. By the time it returns the script has
// to be finished, and the results are then read from the door, its menu and the files.
class DoorAccountsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SetUpApplication(*qApp);
        // The door reads its pictures from the current directory, as it does next to the program.
        for (const char* name : {"normal.bmp", "open.bmp"})
            QVERIFY(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/gui/door/resources/") + name,
                                m_pictures.filePath(name)));
        // Relative file names now resolve in the temporary folder for all tests, so that folder
        // must last as long as the test object.
        QVERIFY(QDir::setCurrent(m_pictures.path()));
    }

    void firstRunCancelled_data()
    {
        QTest::addColumn<QString>("closer");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "box";
    }
    void firstRunCancelled()
    {
        QFETCH(QString, closer);
        // No account is added to this home, and that is what makes the door go through its first
        // run.
        TestHome home;
        ModalScript script;
        script.then(kNotice, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        script.then(Is<TfrmAccountEdit>(), [&](QWidget* e) {
            // Something is typed before cancelling, so the checks below also show that the input
            // is thrown away.
            e->findChild<QLineEdit*>("edtHost")->setText("typed.but.cancelled");
            if (closer == "button")
                Click(e, "btnCancel");
            else if (closer == "escape")
                QTest::keyClick(e, Qt::Key_Escape);
            else
                e->close();
        });
        {
            // The constructor runs the notice and the edit dialog, so the script is done on the
            // next line. The block destroys the door before the folder is inspected, so that
            // anything written on its way out would be found too.
            TfrmMain door;
            QVERIFY2(script.finished(), qPrintable(script.failure()));
            QVERIFY(door.startCancelled());
            QVERIFY(!door.isVisible());
            QVERIFY(ServerItems(door).isEmpty());
            QVERIFY(!door.acceptDrops());
        }
        // No account, no settings, and no empty account folder either.
        QVERIFY(home.snapshot().isEmpty());
        QVERIFY(!QDir(home.serverDir()).exists());
    }

    // OK with what the user typed: the door starts with the new account active, and remembers it.
    void firstRunOkStartsTheDoorWithTheNewAccount()
    {
        TestHome home;
        ModalScript script;
        script.then(kNotice, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            // Only the host is typed. The title stays as the dialog offers it, and that is the
            // name expected below.
            e->findChild<QLineEdit*>("edtHost")->setText("ftp.first.test");
            QTest::keyClick(e, Qt::Key_A, Qt::AltModifier); // 追加(&A)
        });
        TfrmMain door;
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(!door.startCancelled());
        QCOMPARE(ServerItems(door), QStringList{QString::fromUtf8("ぼくのサーバー")});
        QCOMPARE(CheckedServer(door), QString::fromUtf8("ぼくのサーバー"));
        QCOMPARE(door.state().name(), std::string("ぼくのサーバー"));
        QCOMPARE(door.state().connection().host, std::string("ftp.first.test"));
        QVERIFY(door.acceptDrops());
        // The settings are read after the door has been shown and closed, because the active
        // account has to be in the file by then.
        door.show();
        QVERIFY(door.close());
        // The file is in the ANSI code page, so its bytes are converted to UTF-8 before the
        // Japanese name is searched for. The line end in the search text makes sure that the name
        // is complete and not just the start of a longer one.
        const std::string settings = AnsiToUtf8(ReadBytes(home.path() + "settings.ini").toStdString());
        QVERIFY2(settings.find("CurrentServer=ぼくのサーバー\r\n") != std::string::npos, settings.c_str());
    }

    // A first account that cannot be saved: the error, then the dialog again with what was typed.
    void firstRunSaveFailureAsksAgain()
    {
        TestHome home;
        QStringList errors;
        ModalScript script;
        script.then(kNotice, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            // The slash makes this title one that cannot be saved, which leads to the error box of
            // the next step.
            e->findChild<QLineEdit*>("edtTitle")->setText("no/such");
            e->findChild<QLineEdit*>("edtHost")->setText("kept.host");
            Click(e, "btnOK");
        });
        script.then(kErrorBox, [&](QWidget* box) {
            errors << MessageText(box);
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The dialog opens a second time with the host still in place. Only the title is
        // corrected, so the host expected at the end can only come from the first attempt.
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            QCOMPARE(e->findChild<QLineEdit*>("edtHost")->text(), QStringLiteral("kept.host"));
            e->findChild<QLineEdit*>("edtTitle")->setText("good");
            Click(e, "btnOK");
        });
        TfrmMain door;
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(errors.size(), 1);
        // Only the end of the message is compared, as what comes before it depends on the account
        // that failed.
        QVERIFY2(errors[0].endsWith(QString::fromUtf8(" に書き込めません")), qPrintable(errors[0]));
        QVERIFY(!door.startCancelled());
        QCOMPARE(door.state().name(), std::string("good"));
        QCOMPARE(door.state().connection().host, std::string("kept.host"));
    }

    // The line selected when the list dialog closed names the account that becomes active.
    void serverListSelectionBecomesActive_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("active");
        QTest::newRow("first line") << 0 << "a";
        QTest::newRow("second line, the one active before") << 1 << "b";
        QTest::newRow("third line") << 2 << "c";
    }
    void serverListSelectionBecomesActive()
    {
        QFETCH(int, line);
        QFETCH(QString, active);
        TestHome home;
        // Created out of order, so that the order a, b, c expected below must come from sorting
        // and not from creation.
        for (const char* name : {"c", "a", "b"})
            home.addAccount(name, QStringLiteral("host-") + name);
        // The settings must be complete on disk before the door is constructed, since it takes the
        // active account from them at that point. Closing the file flushes it.
        QFile settings(home.path() + "settings.ini");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\r\nCurrentServer=b\r\n");
        settings.close();
        TfrmMain door;
        TfrmAccountEdit edit;
        TfrmAccountList list(edit);
        door.setAccountList(&list);
        QCOMPARE(CheckedServer(door), QStringLiteral("b"));

        ModalScript script;
        script.then(Is<TfrmAccountList>(), [line](QWidget* w) {
            ClickLine(w, line);
            Click(w, "btnClose");
        });
        // trigger() returns only after the list dialog has closed, so the new active account can
        // be checked straight away.
        door.findChild<QAction*>(QStringLiteral("mnuEditServerList"))->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(list.selectedIndex(), line);
        QCOMPARE(ServerItems(door), (QStringList{"a", "b", "c"}));
        QCOMPARE(CheckedServer(door), active);
        QCOMPARE(QString::fromStdString(door.state().name()), active);
        // The host is checked besides the name, to show that the connection data were loaded for
        // the chosen account and not just its name changed.
        QCOMPARE(QString::fromStdString(door.state().connection().host), QStringLiteral("host-") + active);
    }

    // Opening the list only to look at it changes nothing: it opens on the active account's line,
    // and closing it without a click keeps that account, however it was closed.
    void serverListLookedAtKeepsTheActive_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("chosen"); // from the server menu after the start; empty: none
        QTest::addColumn<QString>("closer");
        QTest::addColumn<int>("line");
        QTest::newRow("remembered second, Escape") << "b"
                                                   << ""
                                                   << "escape" << 1;
        QTest::newRow("remembered last, close button") << "c"
                                                       << ""
                                                       << "button" << 2;
        QTest::newRow("remembered first, close box") << "a"
                                                     << ""
                                                     << "box" << 0;
        QTest::newRow("chosen in the menu, Escape") << "a"
                                                    << "c"
                                                    << "escape" << 2;
        QTest::newRow("remembered one gone: the first") << "gone"
                                                        << ""
                                                        << "escape" << 0;
    }
    void serverListLookedAtKeepsTheActive()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, chosen);
        QFETCH(QString, closer);
        QFETCH(int, line);
        TestHome home;
        for (const char* name : {"c", "a", "b"})
            home.addAccount(name, QStringLiteral("host-") + name);
        QFile settings(home.path() + "settings.ini");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\r\nCurrentServer=" + remembered.toUtf8() + "\r\n");
        settings.close();
        TfrmMain door;
        TfrmAccountEdit edit;
        TfrmAccountList list(edit);
        door.setAccountList(&list);
        // Makes another account active after the start, so the list has to open on the current
        // account and not on the one in the settings.
        if (!chosen.isEmpty()) {
            for (QAction* item : door.mnuServer()->actions())
                if (item->text() == chosen)
                    item->trigger();
        }
        const QString active = QString::fromStdString(door.state().name());
        // A choice from the menu wins over the remembered account: remembered a with chosen c
        // gives c, remembered b with no choice gives b, and the missing account gives a.
        QCOMPARE(active, chosen.isEmpty() ? (remembered == "gone" ? QStringLiteral("a") : remembered) : chosen);

        // Twice: what a showing selects does not depend on the one before.
        for (int showing = 0; showing < 2; ++showing) {
            // No list gives line -1 here, so the comparison below fails if the handler has not
            // run.
            int selectedWhenShown = -1;
            ModalScript script;
            script.then(Is<TfrmAccountList>(), [&](QWidget* w) {
                // The selection is read while the dialog is still open and before anything is
                // pressed, so it is what the user would see first.
                selectedWhenShown = list.selectedIndex();
                if (closer == "escape")
                    QTest::keyClick(w, Qt::Key_Escape);
                else if (closer == "button")
                    Click(w, "btnClose");
                else
                    w->close();
            });
            door.findChild<QAction*>(QStringLiteral("mnuEditServerList"))->trigger();
            QVERIFY2(script.finished(), qPrintable(script.failure()));
            QCOMPARE(selectedWhenShown, line);
            QCOMPARE(CheckedServer(door), active);
            QCOMPARE(QString::fromStdString(door.state().name()), active);
            QCOMPARE(QString::fromStdString(door.state().connection().host), QStringLiteral("host-") + active);
        }
    }

    // A new account leaves the list with its line selected: it becomes the active one.
    void newAccountInTheListBecomesActive()
    {
        TestHome home;
        // The new account b sorts between these two, so it has to be found by name: the line where
        // a or c stood before would not do.
        home.addAccount("a", "host-a");
        home.addAccount("c", "host-c");
        TfrmMain door;
        TfrmAccountEdit edit;
        TfrmAccountList list(edit);
        door.setAccountList(&list);
        ModalScript script;
        script.then(Is<TfrmAccountList>(), [](QWidget* w) {
            // The edit dialog opens inside this click and is answered by the next step. Escape is
            // sent to the list only after that dialog has closed.
            Click(w, "btnNew");
            QTest::keyClick(w, Qt::Key_Escape);
        });
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            e->findChild<QLineEdit*>("edtTitle")->setText("b");
            e->findChild<QLineEdit*>("edtHost")->setText("host-b");
            Click(e, "btnOK");
        });
        door.findChild<QAction*>(QStringLiteral("mnuEditServerList"))->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(ServerItems(door), (QStringList{"a", "b", "c"}));
        QCOMPARE(CheckedServer(door), QStringLiteral("b"));
        QCOMPARE(door.state().connection().host, std::string("host-b"));
    }

    // Every account deleted: an empty submenu, and the last active account stays in effect and
    // is what the settings remember.
    void deletingEveryAccountKeepsTheLastActive()
    {
        TestHome home;
        home.addAccount("a", "host-a");
        home.addAccount("b", "host-b");
        TfrmMain door;
        TfrmAccountEdit edit;
        TfrmAccountList list(edit);
        door.setAccountList(&list);
        // There are no settings in this home, so the first account is the active one.
        QCOMPARE(door.state().name(), std::string("a"));
        ModalScript script;
        script.then(Is<TfrmAccountList>(), [](QWidget* w) {
            // Each click opens a confirmation box, answered by one of the two steps below before
            // the click returns. The second click then deletes the account that is left.
            Click(w, "btnDelete");
            Click(w, "btnDelete");
            QTest::keyClick(w, Qt::Key_Escape);
        });
        script.then(kConfirmBox, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        script.then(kConfirmBox, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        door.findChild<QAction*>(QStringLiteral("mnuEditServerList"))->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // An empty list has no selected line, so there is no account to switch to and the door
        // keeps the one it had.
        QCOMPARE(list.selectedIndex(), -1);
        QVERIFY(ServerItems(door).isEmpty());
        QCOMPARE(door.state().name(), std::string("a"));
        QCOMPARE(door.state().connection().host, std::string("host-a"));
        door.show();
        QVERIFY(door.close());
        // The remembered name is checked although its account is gone; the next start would then
        // fall back as with any missing name.
        QVERIFY(ReadBytes(home.path() + "settings.ini").contains("CurrentServer=a\r\n"));
    }

private:
    // Holds copies of the door's pictures and is the current directory during the tests. It is
    // deleted with the test object.
    QTemporaryDir m_pictures;
};

QTEST_MAIN(DoorAccountsTest)
#include "DoorAccountsTest.moc"

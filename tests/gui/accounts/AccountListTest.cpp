// The account list dialog: listing, new, edit, delete, errors, the selection read after it
// closed, and its anchored layout.
#include "accounts/AccountStore.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/accounts/TfrmAccountList.h"
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// findChild searches the whole widget tree below the dialog and returns null when no push button
// has that object name. The callers use the result at once, so the name must match exactly.
QPushButton* Button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The click goes through the event system to the button's centre, as a user's would. When it opens
// a modal dialog, it returns only after that dialog has closed, so the ModalScript that answers
// the dialog must be set up before this call.
void Click(QWidget* dialog, const char* name) { QTest::mouseClick(Button(dialog, name), Qt::LeftButton); }

// Gives the texts as shown, in row order. A shown text may differ from the stored name, so tests
// that care about the stored bytes ask selectedName() or ListAccountNames() instead.
QStringList Lines(const TfrmAccountList& dialog)
{
    QStringList lines;
    for (int i = 0; i < dialog.lstAcList()->count(); ++i)
        lines << dialog.lstAcList()->item(i)->text();
    return lines;
}

// "サーバ" in Shift-JIS: the name of an account file copied from an older account folder.
const std::string kShiftJisName = "\x83\x54\x81\x5B\x83\x6F";

// Takes the name as std::string so that its bytes reach WriteAccount() unchanged; a trip through
// QString would replace bytes that are not valid UTF-8.
void AddAccountByBytes(const std::string& name, const std::string& host)
{
    ListAccountNames(); // creates the account folder
    ServerAccount account;
    account.name = name;
    account.host = host;
    account.user = "user";
    account.password = "pw";
    WriteAccount(account);
}

// The boxes are told apart by object name, so a step waiting for the delete question cannot be
// satisfied by an error box, or the other way round.
const ModalScript::Match kConfirmBox = HasObjectName(QStringLiteral("velmoraConfirmBox"));
const ModalScript::Match kErrorBox = HasObjectName(QStringLiteral("velmoraErrorBox"));

// Both dialogs, as the program has them: one edit dialog that the list dialog uses.
struct Dialogs {
    // Must stay declared before list: members are built in declaration order, and list is given a
    // reference to edit. Destruction runs in reverse, so edit also outlives its user.
    TfrmAccountEdit edit;
    TfrmAccountList list{edit};
};

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data supplies the rows for
// the slot named without it. Every test makes its TestHome before its Dialogs, so the home is
// there when the dialogs are built and is destroyed after them.
class AccountListTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the dialog as constructed, without showing it, so these values do not depend on a
    // window system having placed the window.
    void form()
    {
        TestHome home;
        Dialogs d;
        QCOMPARE(d.list.windowTitle(), QString::fromUtf8("アカウントリスト"));
        QCOMPARE(d.list.pos(), QPoint(298, 195));
        QCOMPARE(d.list.size(), QSize(358, 243));
        QCOMPARE(d.list.font().pixelSize(), 12);
        // The order of the entries matters as well as the rectangles: the loop below takes it as
        // the expected tab order.
        const QList<std::pair<const char*, QRect>> rects{{"lstAcList", QRect(8, 8, 263, 229)},
                                                         {"btnNew", QRect(278, 16, 75, 25)},
                                                         {"btnEdit", QRect(278, 48, 75, 25)},
                                                         {"btnDelete", QRect(278, 96, 75, 25)},
                                                         {"btnClose", QRect(278, 212, 75, 25)}};
        // Null for the first entry, which has no predecessor to check the tab order against.
        QWidget* previous = nullptr;
        for (const auto& [name, rect] : rects) {
            QWidget* w = d.list.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(w, name);
            QCOMPARE(w->geometry(), rect);
            if (previous) {
                QWidget* next = previous->nextInFocusChain();
                // Skips links of the focus chain that Tab would not stop at, and unnamed helper
                // widgets, until a named control is reached. Starting from lstAcList, for example,
                // the walk has to end at btnNew. The chain is circular, so it also comes round to
                // the named controls again.
                while (next->focusPolicy() == Qt::NoFocus || next->objectName().isEmpty())
                    next = next->nextInFocusChain();
                QCOMPARE(next, w);
            }
            previous = w;
        }
        QCOMPARE(Button(&d.list, "btnNew")->text(), QString::fromUtf8("新規(&N)"));
        QCOMPARE(Button(&d.list, "btnEdit")->text(), QString::fromUtf8("編集(&E)"));
        QCOMPARE(Button(&d.list, "btnDelete")->text(), QString::fromUtf8("削除(&D)"));
        QCOMPARE(Button(&d.list, "btnClose")->text(), QString::fromUtf8("閉じる(&C)"));
        // QDialog normally makes its push buttons auto-default, and Enter would then press one of
        // them. With both flags off, Enter in the list closes nothing, which
        // selectedIndexAfterClose() relies on.
        for (QPushButton* button : d.list.findChildren<QPushButton*>())
            QVERIFY(!button->autoDefault() && !button->isDefault());
        QCOMPARE(d.list.lstAcList()->selectionMode(), QAbstractItemView::SingleSelection);
    }

    // Resizes the shown dialog and compares the controls with the geometry checked in form().
    void anchorsAndMinimumSize()
    {
        TestHome home;
        Dialogs d;
        d.list.show();
        // This is 200 more than the design size of 358 x 243 in both directions. The list
        // therefore grows from 263 x 229 to 463 x 429, the upper buttons move right from 278 to
        // 478 at the same height, and Close also moves down from 212 to 412.
        d.list.resize(558, 443);
        QCOMPARE(d.list.lstAcList()->geometry(), QRect(8, 8, 463, 429));
        QCOMPARE(Button(&d.list, "btnNew")->geometry(), QRect(478, 16, 75, 25));
        QCOMPARE(Button(&d.list, "btnEdit")->geometry(), QRect(478, 48, 75, 25));
        QCOMPARE(Button(&d.list, "btnDelete")->geometry(), QRect(478, 96, 75, 25));
        QCOMPARE(Button(&d.list, "btnClose")->geometry(), QRect(478, 412, 75, 25));
        // Far below the minimum, so the size is clamped to 112 x 173. That is 246 narrower and 70
        // lower than the design size, which puts Close at 278 - 246 = 32 and 212 - 70 = 142.
        d.list.resize(10, 10);
        QCOMPARE(d.list.size(), QSize(112, 173)); // 120 x 200 outside
        QCOMPARE(Button(&d.list, "btnClose")->geometry(), QRect(32, 142, 75, 25));
        // Going back to the design size must give the design geometry exactly, so no rounding or
        // clamping from the earlier sizes may stay in the layout.
        d.list.resize(358, 243);
        QCOMPARE(d.list.lstAcList()->geometry(), QRect(8, 8, 263, 229));
        QCOMPARE(Button(&d.list, "btnClose")->geometry(), QRect(278, 212, 75, 25));
    }

    // Opening lists the accounts in the store's order and selects the first line, whatever was
    // selected when the dialog last closed.
    void showListsAndSelectsFirstLine()
    {
        TestHome home;
        // Created in an order other than the expected one, so the listed A, b, c cannot simply be
        // the order of creation.
        for (const char* name : {"b", "A", "c"})
            home.addAccount(name);
        Dialogs d;
        d.list.show();
        QCOMPARE(Lines(d.list), (QStringList{"A", "b", "c"}));
        QCOMPARE(d.list.selectedIndex(), 0);
        // Leaves a line other than the first selected, so the 0 after the second show() has to
        // come from the dialog selecting anew.
        d.list.lstAcList()->setCurrentRow(2);
        d.list.hide();
        d.list.show();
        QCOMPARE(d.list.selectedIndex(), 0);
    }

    // Ctrl+click would take the selection away in a Qt list; here a line stays selected.
    void selectionCannotBeTakenAway()
    {
        TestHome home;
        home.addAccount("a");
        home.addAccount("b");
        Dialogs d;
        d.list.show();
        QListWidget* list = d.list.lstAcList();
        // visualItemRect() answers in viewport coordinates, so the clicks below go to viewport()
        // and not to the list widget itself.
        const QRect line = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(d.list.selectedIndex(), 1);
        // The line is already selected by the plain click, so this one would toggle it off under
        // Qt's usual handling and leave -1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, line.center());
        QCOMPARE(d.list.selectedIndex(), 1);
    }

    // Tries the three account buttons on an empty list. New has to come last, because it adds a
    // line, while the checks of Edit and Delete need the selected index to be -1.
    void emptyFolder()
    {
        TestHome home;
        Dialogs d;
        d.list.show();
        QVERIFY(QDir(home.serverDir()).exists());
        QCOMPARE(d.list.lstAcList()->count(), 0);
        QCOMPARE(d.list.selectedIndex(), -1);

        // Edit only beeps: no dialog opens.
        Click(&d.list, "btnEdit");
        // No script is waiting here: a modal dialog opened by the click would have nobody to close
        // it.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(d.edit.windowTitle(), QString::fromUtf8("アカウントの編集"));

        // Delete reads a line that is not there: the list's index error, and no question.
        QString error;
        {
            // The block ends this script's life before the next part makes its own, so the two
            // never wait for dialogs at the same time.
            ModalScript script;
            script.then(kErrorBox, [&](QWidget* box) {
                error = MessageText(box);
                QCOMPARE(box->windowTitle(), QStringLiteral("Velmora"));
                QTest::keyClick(box, Qt::Key_Return);
            });
            Click(&d.list, "btnDelete");
            QVERIFY2(script.finished(), qPrintable(script.failure()));
        }
        // The -1 in the text is the selected index of the empty list, passed on as it is.
        QCOMPARE(error, QString::fromUtf8("リストのインデックスが範囲を超えています (-1)"));
        QVERIFY(d.list.isVisible());

        // New works and selects the new account.
        {
            ModalScript script;
            script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
                QCOMPARE(e->windowTitle(), QString::fromUtf8("アカウントリストに追加"));
                QCOMPARE(Button(e, "btnOK")->text(), QString::fromUtf8("追加(&A)"));
                // Nothing is typed, so the account saved here carries the form's default name,
                // which the list must show afterwards.
                Click(e, "btnOK");
            });
            Click(&d.list, "btnNew");
            QVERIFY2(script.finished(), qPrintable(script.failure()));
        }
        QCOMPARE(Lines(d.list), QStringList{QString::fromUtf8("ぼくのサーバー")});
        QCOMPARE(d.list.selectedIndex(), 0);
    }

    // New after an edit: the name field is enabled again and holds the default name.
    void newAfterEditResetsTheNameField()
    {
        // Both openings use the same edit dialog object, so the disabled field and the name "work"
        // from the first would still be there in the second if New did not reset them.
        TestHome home;
        home.addAccount("work");
        Dialogs d;
        d.list.show();
        // Starts as false so that the check at the end can pass only if the second step ran and
        // found the field enabled.
        bool enabledInNew = false;
        QString nameInNew;
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            QCOMPARE(e->windowTitle(), QString::fromUtf8("アカウントの編集"));
            QCOMPARE(Button(e, "btnOK")->text(), QString::fromUtf8("変更(&A)"));
            QVERIFY(!e->findChild<QLineEdit*>("edtTitle")->isEnabled());
            // Leaves the form without saving; only the state of its fields can carry over to New.
            QTest::keyClick(e, Qt::Key_Escape);
        });
        // Both steps match the same dialog type, so they are told apart by order alone: the first
        // belongs to the click on Edit, this one to the click on New.
        script.then(Is<TfrmAccountEdit>(), [&](QWidget* e) {
            enabledInNew = e->findChild<QLineEdit*>("edtTitle")->isEnabled();
            nameInNew = e->findChild<QLineEdit*>("edtTitle")->text();
            QTest::keyClick(e, Qt::Key_Escape);
        });
        Click(&d.list, "btnEdit");
        Click(&d.list, "btnNew");
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(enabledInNew);
        QCOMPARE(nameInNew, QString::fromUtf8("ぼくのサーバー"));
    }

    void newThenCancelKeepsEverything()
    {
        TestHome home;
        for (const char* name : {"a", "b", "c"})
            home.addAccount(name);
        Dialogs d;
        d.list.show();
        // Row 2 rather than row 0, because a refill that selects the first line would otherwise go
        // unnoticed.
        d.list.lstAcList()->setCurrentRow(2);
        const auto before = home.snapshot();
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) { Click(e, "btnCancel"); });
        Click(&d.list, "btnNew");
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(home.snapshot(), before);
        QCOMPARE(d.list.selectedIndex(), 2);
    }

    // New under an existing name in other letter case overwrites that account and selects its
    // line; no line is added.
    void newUnderExistingNameInOtherCase()
    {
        TestHome home;
        for (const char* name : {"alpha", "Beta", "gamma"})
            home.addAccount(name, "old.host");
        Dialogs d;
        d.list.show();
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            // Differs from the stored "Beta" only in letter case. The line must keep the old
            // spelling and the number of account files must stay at three.
            e->findChild<QLineEdit*>("edtTitle")->setText("BETA");
            e->findChild<QLineEdit*>("edtHost")->setText("new.host");
            // Alt+A is the mnemonic of the form's OK button, 追加(&A), so this saves from the
            // keyboard instead of with a click.
            QTest::keyClick(e, Qt::Key_A, Qt::AltModifier);
        });
        Click(&d.list, "btnNew");
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(Lines(d.list), (QStringList{"alpha", "Beta", "gamma"}));
        QCOMPARE(d.list.selectedIndex(), 1);
        QCOMPARE(home.snapshot().size(), 3);
        QCOMPARE(ReadAccount("Beta").host, std::string("new.host"));
    }

    // Edit, then OK: the file is rewritten, the list is not refilled, the line stays selected.
    void editThenOk()
    {
        TestHome home;
        for (const char* name : {"a", "b"})
            home.addAccount(name, "old.host", true);
        Dialogs d;
        d.list.show();
        d.list.lstAcList()->setCurrentRow(1);
        // Kept to compare addresses later: equal texts alone would not show whether the list had
        // been cleared and filled again.
        QListWidgetItem* itemBefore = d.list.lstAcList()->item(1);
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            QCOMPARE(e->findChild<QLineEdit*>("edtTitle")->text(), QStringLiteral("b"));
            e->findChild<QLineEdit*>("edtHost")->setText("new.host");
            Click(e, "btnOK");
        });
        Click(&d.list, "btnEdit");
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(d.list.lstAcList()->item(1), itemBefore); // same item objects: not refilled
        QCOMPARE(d.list.selectedIndex(), 1);
        const ServerAccount b = ReadAccount("b");
        QCOMPARE(b.host, std::string("new.host"));
        // The step changes nothing but the host, so this setting has to come through the rewrite
        // of the file.
        QVERIFY(b.secure);
        // The neighbour had the same old host, so this shows that the edit reached only the
        // selected account.
        QCOMPARE(ReadAccount("a").host, std::string("old.host"));
    }

    // A name that is not UTF-8 is shown with replacement characters and still edits and deletes
    // its own file; editing never saves a second account under the shown name.
    void nameThatIsNotUtf8_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("edit") << "edit";
        QTest::newRow("delete") << "delete";
    }
    // Converting such a name to QString loses its bytes, so the shown text cannot lead back to the
    // file. The test follows the original bytes from the list through the edit form or the
    // question to the store.
    void nameThatIsNotUtf8()
    {
        QFETCH(QString, action);
        TestHome home;
        home.addAccount("a", "host-a");
        AddAccountByBytes(kShiftJisName, "old.host");
        Dialogs d;
        d.list.show();
        QCOMPARE(d.list.lstAcList()->count(), 2);
        QVERIFY(Lines(d.list)[1].contains(QChar::ReplacementCharacter));
        // "a" sorts first, so the name with the raw bytes is on row 1.
        d.list.lstAcList()->setCurrentRow(1);
        // The selection must give the stored bytes, although the line itself shows replacement
        // characters.
        QCOMPARE(d.list.selectedName(), kShiftJisName);
        ModalScript script;
        if (action == "edit") {
            script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
                QVERIFY(e->findChild<QLineEdit*>("edtTitle")->text().contains(QChar::ReplacementCharacter));
                QCOMPARE(e->findChild<QLineEdit*>("edtHost")->text(), QStringLiteral("old.host"));
                e->findChild<QLineEdit*>("edtHost")->setText("new.host");
                Click(e, "btnOK");
            });
            Click(&d.list, "btnEdit");
            QVERIFY2(script.finished(), qPrintable(script.failure()));
            QCOMPARE(ReadAccount(kShiftJisName).host, std::string("new.host"));
            // Two names, as before: a save under the shown text would have added a third one
            // containing replacement characters.
            QCOMPARE(ListAccountNames(), (std::vector<std::string>{"a", kShiftJisName}));
        } else {
            script.then(kConfirmBox, [](QWidget* box) {
                // The question can only show the damaged text, yet the store must afterwards hold
                // just "a", which proves that the right file was removed.
                QVERIFY(MessageText(box).contains(QChar::ReplacementCharacter));
                QTest::mouseClick(ButtonWithText(box, "OK"), Qt::LeftButton);
            });
            Click(&d.list, "btnDelete");
            QVERIFY2(script.finished(), qPrintable(script.failure()));
            QCOMPARE(ListAccountNames(), (std::vector<std::string>{"a"}));
            QCOMPARE(Lines(d.list), (QStringList{"a"}));
        }
    }

    void deleteAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        // Each answer is given once with the mouse and once with the keyboard, so the buttons are
        // covered as well as what the box takes as its default and as its way out.
        QTest::newRow("OK clicked") << "ok" << true;
        QTest::newRow("Enter takes the default, OK") << "enter" << true;
        QTest::newRow("キャンセル clicked") << "cancel" << false;
        QTest::newRow("Escape is キャンセル") << "escape" << false;
    }
    void deleteAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        TestHome home;
        for (const char* name : {"a", "b", "c"})
            home.addAccount(name);
        Dialogs d;
        d.list.show();
        // The middle line has a neighbour on either side, so removing the wrong one would show in
        // the list.
        d.list.lstAcList()->setCurrentRow(1);
        const auto before = home.snapshot();
        ModalScript script;
        script.then(kConfirmBox, [&](QWidget* box) {
            auto* m = qobject_cast<QMessageBox*>(box);
            QCOMPARE(m->windowTitle(), QString::fromUtf8("確認"));
            QCOMPARE(m->text(), QString::fromUtf8("bを削除してもよろしいですか？"));
            QCOMPARE(m->icon(), QMessageBox::Question);
            QCOMPARE(m->buttons().size(), 2);
            QCOMPARE(m->defaultButton(), ButtonWithText(m, "OK"));
            QVERIFY(ButtonWithText(m, QString::fromUtf8("キャンセル")));
            // The clicks find their button by its text. The key presses go to the box itself, so
            // the box decides which button Return and Escape stand for.
            if (answer == "ok")
                QTest::mouseClick(ButtonWithText(m, "OK"), Qt::LeftButton);
            else if (answer == "cancel")
                QTest::mouseClick(ButtonWithText(m, QString::fromUtf8("キャンセル")), Qt::LeftButton);
            else
                QTest::keyClick(m, answer == "enter" ? Qt::Key_Return : Qt::Key_Escape);
        });
        Click(&d.list, "btnDelete");
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        if (deleted) {
            QCOMPARE(Lines(d.list), (QStringList{"a", "c"}));
            // After deleting row 1 the first line is selected, not "c", which has moved up into
            // the freed row.
            QCOMPARE(d.list.selectedIndex(), 0);
            QVERIFY(!QFile::exists(home.serverDir() + "b.ini"));
            QCOMPARE(home.snapshot().size(), 2);
        } else {
            QCOMPARE(Lines(d.list), (QStringList{"a", "b", "c"}));
            QCOMPARE(d.list.selectedIndex(), 1);
            QCOMPARE(home.snapshot(), before);
        }
    }

    // With its only line gone, the refilled list has no first line to select, so the index must
    // fall to -1 instead of staying at 0.
    void deletingTheLastAccountLeavesNothingSelected()
    {
        TestHome home;
        home.addAccount("only");
        Dialogs d;
        d.list.show();
        ModalScript script;
        script.then(kConfirmBox, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        Click(&d.list, "btnDelete");
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(d.list.lstAcList()->count(), 0);
        QCOMPARE(d.list.selectedIndex(), -1);
        QVERIFY(home.snapshot().isEmpty());
    }

    // A failed save of a new account: the error box, the list not refilled, the dialog open.
    void newSaveFailureKeepsTheDialogOpen()
    {
        TestHome home;
        home.addAccount("a");
        Dialogs d;
        d.list.show();
        QListWidgetItem* itemBefore = d.list.lstAcList()->item(0);
        QString error;
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            // The path separator makes this a name that cannot be saved as an account. The save
            // fails after OK, so the error box is the second dialog in the script.
            e->findChild<QLineEdit*>("edtTitle")->setText("../x");
            Click(e, "btnOK");
        });
        script.then(kErrorBox, [&](QWidget* box) {
            error = MessageText(box);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        Click(&d.list, "btnNew");
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY2(error.endsWith(QString::fromUtf8(" に書き込めません")), qPrintable(error));
        QVERIFY(d.list.isVisible());
        // The same item object shows that the list was not filled again after the failure.
        QCOMPARE(d.list.lstAcList()->item(0), itemBefore);
        // Still just "a": the refused name has left no file in the snapshot.
        QCOMPARE(home.snapshot().size(), 1);
    }

    // A failed save in edit mode (the file was replaced by a folder meanwhile) is shown too.
    void editSaveFailureIsShown()
    {
        TestHome home;
        home.addAccount("a");
        Dialogs d;
        d.list.show();
        QString error;
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [&](QWidget* e) {
            // Done inside the step because the form has already loaded the account by then. Had
            // the file been replaced before the click on Edit, reading it would have failed and
            // the save would never have been reached.
            QFile::remove(home.serverDir() + "a.ini");
            QDir().mkpath(home.serverDir() + "a.ini");
            Click(e, "btnOK");
        });
        script.then(kErrorBox, [&](QWidget* box) {
            error = MessageText(box);
            QTest::keyClick(box, Qt::Key_Return);
        });
        Click(&d.list, "btnEdit");
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY2(error.contains("a.ini"), qPrintable(error));
        QVERIFY(d.list.isVisible());
    }

    // An account whose credentials cannot be decrypted: the error box, no edit dialog.
    void editOfUndecryptableAccountShowsTheError()
    {
        TestHome home;
        // Called for its side effect of creating the account folder, without which the file below
        // could not be opened for writing.
        ListAccountNames();
        QFile file(home.serverDir() + "broken.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written by hand to control the stored text: the space and the exclamation mark in pass
        // are outside the base64 alphabet, so the value cannot be decoded.
        file.write("[Account]\r\nhost=h\r\nid=AAAA\r\npass=not base64!\r\n");
        file.close();
        const auto before = home.snapshot();
        Dialogs d;
        d.list.show();
        QString error;
        ModalScript script;
        // Accepts either dialog so that a wrongly opened edit form is closed and reported by the
        // message check below, instead of leaving the script waiting for an error box.
        const auto editOrError = [](QWidget* w) { return Is<TfrmAccountEdit>()(w) || kErrorBox(w); };
        script.then(editOrError, [&](QWidget* w) {
            error = MessageText(w);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        Click(&d.list, "btnEdit");
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY2(!error.isEmpty(), "the edit dialog opened instead of the error box");
        QVERIFY(d.list.isVisible());
        QCOMPARE(home.snapshot(), before);
    }

    // When the account folder cannot be made, the error is shown and the list stays hidden.
    void unlistableFolderIsReported()
    {
        TestHome home;
        QFile blocker(home.path() + "Server");
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        Dialogs d;
        QString error;
        ModalScript script;
        script.then(kErrorBox, [&](QWidget* box) {
            error = MessageText(box);
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The folder is read while the dialog is being shown, so the error box already opens
        // within this call and the script has to be ready before it.
        d.list.show();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(!error.isEmpty());
        QVERIFY(!d.list.lstAcList()->isVisible());
        QCOMPARE(d.list.selectedIndex(), -1);
    }

    // What the door reads after the dialog closed, however it was closed.
    void selectedIndexAfterClose_data()
    {
        QTest::addColumn<int>("accounts");
        QTest::addColumn<QString>("closer");
        QTest::addColumn<int>("index");
        QTest::newRow("third line, Close button") << 3 << "button" << 2;
        QTest::newRow("third line, Escape") << 3 << "escape" << 2;
        QTest::newRow("third line, close box") << 3 << "box" << 2;
        QTest::newRow("empty list") << 0 << "escape" << -1;
    }
    void selectedIndexAfterClose()
    {
        QFETCH(int, accounts);
        QFETCH(QString, closer);
        QFETCH(int, index);
        TestHome home;
        // Numbered from 0 so that the listed order matches the row: row 2 holds "acct2", which the
        // last check builds from the index.
        for (int i = 0; i < accounts; ++i)
            home.addAccount(QStringLiteral("acct%1").arg(i));
        Dialogs d;
        ModalScript script;
        // exec() blocks until the dialog closes, so the list dialog itself is worked from a script
        // step.
        script.then(Is<TfrmAccountList>(), [&](QWidget* w) {
            QListWidget* list = w->findChild<QListWidget*>("lstAcList");
            // The row with no accounts has no item 2 to click, so it goes straight to closing.
            if (list->count() > 2) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
                QTest::keyClick(list, Qt::Key_Return); // Enter in the list closes nothing
            }
            if (closer == "button")
                Click(w, "btnClose");
            else if (closer == "escape")
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
        });
        // Every way of closing gives Rejected, so the result says nothing about the choice; the
        // caller has to read the selection, which must outlast the closing.
        QCOMPARE(d.list.exec(), int(QDialog::Rejected));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(d.list.selectedIndex(), index);
        QCOMPARE(d.list.selectedName(), index < 0 ? std::string() : "acct" + std::to_string(index));
    }
};

// Supplies main() with a QApplication. The .moc file is included below because the Q_OBJECT class
// is defined in this .cpp and not in a header.
QTEST_MAIN(AccountListTest)
#include "AccountListTest.moc"

// The account edit dialog: its form, the defaults, loading and saving, and how it closes.
#include "accounts/AccountStore.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Gives null when the dialog has no line edit with that object name. The tests use the result
// without a check, so the names here must match the form.
QLineEdit* Field(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); }

QComboBox* Protocol(QWidget* dialog) { return dialog->findChild<QComboBox*>(QStringLiteral("cmbProtocol")); }

QCheckBox* Check(QWidget* dialog, const char* name) { return dialog->findChild<QCheckBox*>(QString::fromLatin1(name)); }

QPushButton* Button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Types any text, also letters that have no key of their own (QTest::keyClicks takes ASCII only).
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The key code is 0 because the letter travels in the event's text, which is what a line
        // edit inserts. A QChar is one UTF-16 unit, so a character outside the basic plane would
        // arrive as two events.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

// The ways to leave the dialog without saving. cancelWritesNothing runs once for each of them.
enum class Closer { CancelButton, Escape, CloseBox };

void CloseWith(QWidget* dialog, Closer closer)
{
    switch (closer) {
    case Closer::CancelButton:
        QTest::mouseClick(Button(dialog, "btnCancel"), Qt::LeftButton);
        break;
    case Closer::Escape:
        // A real key press arrives at the widget with the focus, so Escape is sent there and has
        // to find its way up to the dialog. The dialog itself is the target only when nothing has
        // the focus.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        break;
    case Closer::CloseBox:
        dialog->close();
        break;
    }
}

} // namespace

// Drives the real dialog and checks what it shows and what ends up in the account file. A slot
// ending in _data fills the rows for the slot of the same name, which then runs once per row with
// a fresh dialog. Since exec() blocks until the dialog closes, the user's actions are queued in a
// ModalScript beforehand, and finished() afterwards tells whether they ran. Tests that touch
// account files create a TestHome first. Saving is a separate SaveAccount() call after exec(), so
// a test can also save without showing the dialog.
class AccountEditTest : public QObject {
    Q_OBJECT
private slots:
    void form_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("label"); // caption, or the text of the label above the field
        // The name serves both as the row's title and as the object name that form() looks up.
        auto row = [](const char* name, QRect rect, const char* label) {
            QTest::newRow(name) << QString::fromLatin1(name) << rect << QString::fromUtf8(label);
        };
        row("edtTitle", QRect(8, 24, 273, 20), "サーバー名(&S):");
        row("edtHost", QRect(8, 64, 273, 20), "ホスト名(&H):");
        row("edtID", QRect(8, 104, 121, 20), "ユーザー名(&U):");
        row("edtPass", QRect(136, 104, 145, 20), "パスワード(&P):");
        row("edtDir", QRect(8, 144, 273, 20), "アップロード先ディレクトリ(&D):");
        row("edtURL", QRect(8, 184, 273, 20), "クリップボード用URL");
        row("chkPASV", QRect(8, 208, 113, 17), "PASVモードを使う");
        row("btnOK", QRect(88, 232, 91, 25), "追加(&A)");
        row("btnCancel", QRect(192, 232, 83, 25), "キャンセル(&C)");
        // The label stays empty because a combo box is neither a line edit nor a button, so form()
        // compares only its position.
        row("cmbProtocol", QRect(136, 206, 145, 20), "");
        row("btnAdvanced", QRect(8, 232, 75, 25), "詳細設定(&V)...");
    }
    void form()
    {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QFETCH(QString, label);
        TfrmAccountEdit dialog;
        auto* widget = dialog.findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), rect);
        if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            QLabel* buddyLabel = nullptr;
            // The label is found through its buddy link, not by its position, so a label that
            // merely sits above the field does not pass. The same link lets an access key in the
            // label move the focus. For edtHost at y = 64 the label must start at 49 and end at
            // 61. Its width is taken from the label itself and so is left open.
            for (QLabel* l : dialog.findChildren<QLabel*>())
                if (l->buddy() == field)
                    buddyLabel = l;
            QVERIFY(buddyLabel);
            QCOMPARE(buddyLabel->text(), label);
            // 12 px high, 3 px above its field
            QCOMPARE(buddyLabel->geometry(), QRect(rect.x(), rect.y() - 15, buddyLabel->width(), 12));
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), label);
        }
    }

    void windowAndTabOrder()
    {
        TfrmAccountEdit dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("frmAccountEdit"));
        QCOMPARE(dialog.pos(), QPoint(265, 351));
        QCOMPARE(dialog.size(), QSize(287, 268)); // 295 x 295 outside, less the frame
        QCOMPARE(dialog.font().family(), QString::fromUtf8("ＭＳ Ｐゴシック"));
        QCOMPARE(dialog.font().pixelSize(), 12);
        const QStringList order{"edtTitle", "edtHost",     "edtID",       "edtPass", "edtDir",   "edtURL",
                                "chkPASV",  "cmbProtocol", "btnAdvanced", "btnOK",   "btnCancel"};
        QWidget* w = dialog.findChild<QWidget*>(order.first());
        // The focus chain also holds widgets that Tab never stops at, so those without a focus
        // policy or an object name are stepped over before each comparison. The walk starts at
        // edtTitle, which is why the list is compared from its second name on.
        for (const QString& next : order.mid(1)) {
            w = w->nextInFocusChain();
            while (!w->focusPolicy() || w->objectName().isEmpty()) // labels are not tab stops
                w = w->nextInFocusChain();
            QCOMPARE(w->objectName(), next);
        }
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter in a
            // line edit would then press one. enterDoesNotCloseEscapeCancels depends on this being
            // off.
            QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));
        }
        // isVisible() is true only once the window itself is shown, so the dialog has to be shown
        // before the two checks.
        dialog.show();
        QVERIFY(Check(&dialog, "chkPASV")->isVisible());
        QVERIFY(Protocol(&dialog)->isVisible());
        QStringList items;
        for (int i = 0; i < Protocol(&dialog)->count(); ++i)
            items << Protocol(&dialog)->itemText(i);
        // The order matters as well as the names: protocolChoiceIsStored picks an entry by
        // counting Down presses from FTP.
        QCOMPARE(items, QStringList({"FTP", "FTPS", "SFTP"}));
    }

    void resetFieldsAfterEdit()
    {
        TestHome home;
        // The last argument makes this an FTPS account, as loadAccount shows, so the FTP expected
        // at the end proves that the protocol is reset along with the texts.
        home.addAccount("work", "ftp.work", true);
        TfrmAccountEdit dialog;
        // With false the name is locked for editing an existing account. ResetFields has to unlock
        // it again, or a new account could not be named.
        dialog.LoadAccount("work", false);
        QVERIFY(!Field(&dialog, "edtTitle")->isEnabled());
        dialog.ResetFields();
        QVERIFY(Field(&dialog, "edtTitle")->isEnabled());
        QCOMPARE(Field(&dialog, "edtTitle")->text(), QString::fromUtf8("ぼくのサーバー"));
        QCOMPARE(Field(&dialog, "edtHost")->text(), QStringLiteral("ftp.example.com"));
        QCOMPARE(Field(&dialog, "edtID")->text(), QStringLiteral("boku"));
        QCOMPARE(Field(&dialog, "edtPass")->text(), QString());
        QCOMPARE(Field(&dialog, "edtDir")->text(), QStringLiteral("/public_html/tmp/"));
        QCOMPARE(Field(&dialog, "edtURL")->text(), QStringLiteral("http://www.example.com/tmp/"));
        QVERIFY(!Check(&dialog, "chkPASV")->isChecked());
        QCOMPARE(Protocol(&dialog)->currentText(), QStringLiteral("FTP"));
    }

    void loadAccount()
    {
        TestHome home;
        // An IPv6 address in brackets with a port has colons of its own. The field must show it
        // whole, not split at a colon.
        home.addAccount(QString::fromUtf8("仕事"), "[::1]:2121", true);
        TfrmAccountEdit dialog;
        // With true the name stays editable although the other fields come from a stored account.
        dialog.LoadAccount("仕事", true);
        QVERIFY(Field(&dialog, "edtTitle")->isEnabled());
        QCOMPARE(Field(&dialog, "edtTitle")->text(), QString::fromUtf8("仕事"));
        QCOMPARE(Field(&dialog, "edtHost")->text(), QStringLiteral("[::1]:2121"));
        QCOMPARE(Field(&dialog, "edtID")->text(), QStringLiteral("user"));
        QVERIFY(Field(&dialog, "edtPass")->text() == QStringLiteral("pw"));
        QCOMPARE(Field(&dialog, "edtDir")->text(), QStringLiteral("/pub/"));
        QCOMPARE(Field(&dialog, "edtURL")->text(), QStringLiteral("http://www.test/pub/"));
        QVERIFY(Check(&dialog, "chkPASV")->isChecked());
        QCOMPARE(Protocol(&dialog)->currentText(), QStringLiteral("FTPS"));

        // A missing file leaves every field but the name empty.
        dialog.LoadAccount("nothing", false);
        // The dialog still holds the values of the account loaded above, so this also shows that a
        // failed load clears them and does not leave another server's password in the form.
        QCOMPARE(Field(&dialog, "edtTitle")->text(), QStringLiteral("nothing"));
        for (const char* name : {"edtHost", "edtID", "edtPass", "edtDir", "edtURL"})
            QVERIFY2(Field(&dialog, name)->text().isEmpty(), name);
        QVERIFY(!Check(&dialog, "chkPASV")->isChecked());
        QCOMPARE(Protocol(&dialog)->currentText(), QStringLiteral("FTP"));
    }

    // What the user types is saved exactly, the hidden secure flag included.
    void typedValuesAreSaved()
    {
        TestHome home;
        ListAccountNames(); // the folder exists whenever the dialog is used
        TfrmAccountEdit dialog;
        dialog.ResetFields();
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [](QWidget* d) {
            Field(d, "edtTitle")->clear();
            QTest::keyClicks(Field(d, "edtTitle"), QStringLiteral("site"));
            Field(d, "edtPass")->setFocus();
            // The outer spaces, the equals sign and the semicolon must come back from the file
            // unchanged. Trimming, or splitting the value at one of these signs, would show in the
            // comparison below.
            QTest::keyClicks(Field(d, "edtPass"), QStringLiteral(" p=w;d "));
            // Set directly because keyClicks cannot type these letters.
            Field(d, "edtDir")->setText(QString::fromUtf8("/公開/"));
            // ResetFields leaves the box unchecked, so a single click turns passive mode on.
            QTest::mouseClick(Check(d, "chkPASV"), Qt::LeftButton);
            QTest::mouseClick(Button(d, "btnOK"), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // Accepting the dialog only ends exec(). The caller writes the file with this call, and
        // the dialog must still hold its values at that point.
        dialog.SaveAccount();
        const ServerAccount saved = ReadAccount("site");
        // Host, user and URL were not touched in the dialog, so the defaults from ResetFields have
        // to be saved like typed values.
        QCOMPARE(saved.host, std::string("ftp.example.com"));
        QCOMPARE(saved.user, std::string("boku"));
        QVERIFY(saved.password == " p=w;d "); // compared quietly: no password in test output
        QCOMPARE(saved.dir, std::string("/公開/"));
        QCOMPARE(saved.url, std::string("http://www.example.com/tmp/"));
        QVERIFY(saved.passive);
        QVERIFY(!saved.secure);
    }

    void passwordShowsOneStarPerCharacter()
    {
        TfrmAccountEdit dialog;
        dialog.ResetFields();
        dialog.show();
        QLineEdit* pass = Field(&dialog, "edtPass");
        pass->setFocus();
        // Five characters but eight bytes in UTF-8: 1 + 2 + 1 + 1 + 3. Counting bytes would show
        // eight stars instead of five.
        TypeText(pass, QString::fromUtf8("pä55語"));
        QVERIFY(pass->text() == QString::fromUtf8("pä55語"));
        QCOMPARE(pass->displayText(), QStringLiteral("*****"));
    }

    void enterDoesNotCloseEscapeCancels_data()
    {
        QTest::addColumn<QString>("field");
        for (const char* f : {"edtTitle", "edtHost", "edtPass", "edtURL"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void enterDoesNotCloseEscapeCancels()
    {
        QFETCH(QString, field);
        TfrmAccountEdit dialog;
        dialog.ResetFields();
        // Starts as false, so the test also fails if the step below never gets as far as reading
        // the state.
        bool stillOpenAfterEnter = false;
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [&](QWidget* d) {
            QLineEdit* edit = d->findChild<QLineEdit*>(field);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
            // The Enter key of the number pad has a key code of its own, so both keys are tried.
            QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
            // Lets a close that was only queued take effect before the dialog's visibility is
            // read.
            QCoreApplication::processEvents();
            stillOpenAfterEnter = d->isVisible();
            // Ends exec() in any case, and gives the Rejected result that is expected below.
            QTest::keyClick(edit, Qt::Key_Escape);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(stillOpenAfterEnter);
    }

    // Each showing starts at the first field that can be typed into, wherever the last one was
    // left: the name for a new account, the host while an account is edited.
    void everyShowingStartsAtTheFirstField_data()
    {
        QTest::addColumn<bool>("editBefore");
        QTest::addColumn<bool>("editNow");
        QTest::addColumn<QString>("field");
        // The same dialog object is shown twice. The four rows cover each order of new and edit,
        // because the name field is locked in one mode and open in the other.
        QTest::newRow("new after new") << false << false << "edtTitle";
        QTest::newRow("new after edit") << true << false << "edtTitle";
        QTest::newRow("edit after new") << false << true << "edtHost";
        QTest::newRow("edit after edit") << true << true << "edtHost";
    }
    void everyShowingStartsAtTheFirstField()
    {
        QFETCH(bool, editBefore);
        QFETCH(bool, editNow);
        QFETCH(QString, field);
        TestHome home;
        home.addAccount("work", "ftp.work");
        TfrmAccountEdit dialog;
        const auto prepare = [&dialog](bool edit) {
            if (edit)
                dialog.LoadAccount("work", false);
            else
                dialog.ResetFields();
        };
        QString focused;
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [](QWidget* d) {
            // Leaves the first showing with the focus on edtURL, a field that no row expects, so a
            // focus carried over to the second showing is noticed.
            Field(d, "edtURL")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(Field(d, "edtURL"), Qt::Key_Escape);
        });
        prepare(editBefore);
        dialog.exec();
        // Queued only now, after the first exec() has returned, and meant for the second showing.
        script.then(Is<TfrmAccountEdit>(), [&](QWidget* d) {
            focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            // Sent to whatever has the focus, without naming a field. If the old text were not
            // selected, the x would be added to it: "ftp.work" would not become plain "x".
            QTest::keyClick(d->focusWidget(), Qt::Key_X);
            QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        });
        prepare(editNow);
        dialog.exec();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(focused, field);
        // What is typed first replaces the field's text, as at the first showing.
        QCOMPARE(Field(&dialog, qPrintable(field))->text(), QStringLiteral("x"));
        // The x must not have gone to the field where the first showing ended.
        QVERIFY(Field(&dialog, "edtURL")->text() != QStringLiteral("x"));
    }

    // With the focus on a button, Enter presses that button.
    void enterOnFocusedButtonPressesIt()
    {
        TfrmAccountEdit dialog;
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [](QWidget* d) {
            // windowAndTabOrder requires the buttons not to be auto-default. This makes sure that
            // Enter still works on a button that was reached by moving the focus.
            Button(d, "btnOK")->setFocus();
            QTest::keyClick(Button(d, "btnOK"), Qt::Key_Return);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
    }

    void accessKeysMoveTheFocus_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        // The letters are those after the & in the labels that form_data lists. The label of
        // edtURL has none, so it has no row.
        QTest::newRow("S") << int(Qt::Key_S) << "edtTitle";
        QTest::newRow("H") << int(Qt::Key_H) << "edtHost";
        QTest::newRow("U") << int(Qt::Key_U) << "edtID";
        QTest::newRow("P") << int(Qt::Key_P) << "edtPass";
        QTest::newRow("D") << int(Qt::Key_D) << "edtDir";
    }
    void accessKeysMoveTheFocus()
    {
        QFETCH(int, key);
        QFETCH(QString, field);
        TfrmAccountEdit dialog;
        QString focused;
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [&](QWidget* d) {
            // Starts from a field that no row expects, so the check cannot pass without the focus
            // having moved.
            Field(d, "edtURL")->setFocus();
            QTest::keyClick(d, Qt::Key(key), Qt::AltModifier);
            focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        dialog.exec();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(focused, field);
    }

    // Edit mode: the name is fixed, OK rewrites the same file with the same bytes, the secure
    // flag that only the file holds survives.
    void editKeepsNameFileAndSecureFlag()
    {
        TestHome home;
        home.addAccount("work", "ftp.work", true);
        const QByteArray before = home.accountFile("work");
        // Makes sure that the flag is in the file to begin with. Otherwise equal bytes before and
        // after would say nothing about its survival.
        QVERIFY(before.contains("SFTP=1\r\n"));
        TfrmAccountEdit dialog;
        dialog.setWindowTitle(QString::fromUtf8("アカウントの編集"));
        dialog.setOkCaption(QString::fromUtf8("変更(&A)"));
        dialog.LoadAccount("work", false);
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [](QWidget* d) {
            // A failing QVERIFY returns from this lambda only, not from the test, and the key
            // press after it is then skipped.
            QVERIFY(!Field(d, "edtTitle")->isEnabled());
            // The new caption keeps A as its access key, so Alt+A presses OK here as it does with
            // the default caption.
            QTest::keyClick(d, Qt::Key_A, Qt::AltModifier); // 変更(&A)
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        dialog.SaveAccount();
        QCOMPARE(home.accountFile("work"), before);
        // Still one entry, so saving rewrote the account's file and did not add a second one
        // beside it.
        QCOMPARE(home.snapshot().size(), 1);
    }

    // The protocol is chosen by keys; SFTP greys out passive mode and is stored as "SSH" = 1.
    void protocolChoiceIsStored_data()
    {
        QTest::addColumn<int>("downPresses");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("passiveEnabled");
        QTest::addColumn<QByteArray>("stored");
        // The key named SFTP holds the FTPS choice: it is 1 in the FTPS row and 0 in the other
        // two. The SFTP row is told apart by the SSH line after url. Each text is searched for as
        // one piece, so the order of the lines and their CR LF endings are checked too.
        QTest::newRow("FTP") << 0 << "FTP" << true << QByteArray("SFTP=0\r\ndir");
        QTest::newRow("FTPS") << 1 << "FTPS" << true << QByteArray("SFTP=1\r\ndir");
        QTest::newRow("SFTP") << 2 << "SFTP" << false
                              << QByteArray("SFTP=0\r\ndir=/public_html/tmp/\r\n"
                                            "url=http://www.example.com/tmp/\r\nSSH=1\r\n");
    }
    void protocolChoiceIsStored()
    {
        QFETCH(int, downPresses);
        QFETCH(QString, shown);
        QFETCH(bool, passiveEnabled);
        QFETCH(QByteArray, stored);
        TestHome home;
        ListAccountNames();
        TfrmAccountEdit dialog;
        dialog.ResetFields();
        // Starts as the opposite of the expected value, so the comparison fails if the step never
        // reads the check box.
        bool passive = !passiveEnabled;
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [&](QWidget* d) {
            Check(d, "chkPASV")->setFocus();
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab); // to the protocol
            QCOMPARE(d->focusWidget(), static_cast<QWidget*>(Protocol(d)));
            // ResetFields leaves FTP selected, the first of the three entries. One press reaches
            // FTPS, two reach SFTP.
            for (int i = 0; i < downPresses; ++i)
                QTest::keyClick(Protocol(d), Qt::Key_Down);
            // Read while the dialog is open and before it is accepted, so it shows the state the
            // user sees right after the choice.
            passive = Check(d, "chkPASV")->isEnabled();
            QTest::keyClick(d, Qt::Key_A, Qt::AltModifier);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(Protocol(&dialog)->currentText(), shown);
        QCOMPARE(passive, passiveEnabled);
        dialog.SaveAccount();
        // The file is looked up by the default name, since the test leaves the title as
        // ResetFields set it.
        QVERIFY2(home.accountFile(QString::fromUtf8("ぼくのサーバー")).contains(stored),
                 home.accountFile(QString::fromUtf8("ぼくのサーバー")).constData());
    }

    // The key file and the host key have no field: an edit keeps them, unless the host changed,
    // whose keys the stored one does not describe.
    void editKeepsKeyFileAndHostKeyOfTheSameHost()
    {
        TestHome home;
        ListAccountNames();
        ServerAccount account;
        account.name = "ssh";
        account.host = "ssh.example.jp";
        account.ssh = true;
        account.keyFile = "/home/me/.ssh/id_ed25519";
        account.hostKey = "SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s";
        WriteAccount(account);
        const QByteArray before = home.accountFile("ssh");
        TfrmAccountEdit dialog;
        dialog.LoadAccount("ssh", false);
        QCOMPARE(Protocol(&dialog)->currentText(), QStringLiteral("SFTP"));
        // Passive mode is greyed out by loading an SFTP account too, not only when the user picks
        // SFTP in the list.
        QVERIFY(!Check(&dialog, "chkPASV")->isEnabled());
        // Saved without any change first: with the host as it was, the file must come out byte for
        // byte the same, key file and host key included.
        dialog.SaveAccount();
        QCOMPARE(home.accountFile("ssh"), before);

        // The dialog stays in edit mode after saving, so this second save goes to the same
        // account.
        Field(&dialog, "edtHost")->setText("other.example.jp");
        dialog.SaveAccount();
        const ServerAccount moved = ReadAccount("ssh");
        // The key file belongs to the user and goes along to the new host. The host key identifies
        // the old server and must be dropped, or the new one would be measured against the wrong
        // key.
        QCOMPARE(moved.keyFile, account.keyFile);
        QCOMPARE(moved.hostKey, std::string());
        QVERIFY(moved.ssh);
    }

    // What only the command line or a trust question sets survives an edit of the other fields:
    // the certificate the user trusted, and direct writes chosen for a server that cannot rename.
    void editKeepsTrustAndSafeReplace_data()
    {
        QTest::addColumn<QString>("tlsName");
        QTest::addColumn<QString>("tlsPin");
        QTest::addColumn<bool>("safeReplace");
        const QString pin = QStringLiteral(
            "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89");
        // The first three rows set one value each apart from the rest, so a failure points to the
        // value that was lost. The last row sets them together.
        QTest::newRow("pinned certificate") << "" << pin << true;
        QTest::newRow("shared hosting name") << "shared.example.net"
                                             << "" << true;
        QTest::newRow("direct writes") << ""
                                       << "" << false;
        QTest::newRow("all of them") << "shared.example.net" << pin << false;
    }
    void editKeepsTrustAndSafeReplace()
    {
        QFETCH(QString, tlsName);
        QFETCH(QString, tlsPin);
        QFETCH(bool, safeReplace);
        TestHome home;
        ListAccountNames();
        ServerAccount account;
        account.name = "tls";
        account.host = "ftp.example.jp";
        account.secure = true;
        account.tlsName = tlsName.toStdString();
        account.tlsPin = tlsPin.toStdString();
        account.safeReplace = safeReplace;
        WriteAccount(account);
        const QByteArray before = home.accountFile("tls");
        TfrmAccountEdit dialog;
        dialog.LoadAccount("tls", false);
        dialog.SaveAccount();
        // Comparing the whole file covers these three values and everything else stored for the
        // account, so a value that the dialog has no field for cannot vanish unnoticed.
        QCOMPARE(home.accountFile("tls"), before);
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<int>("closer");
        // The enum is carried as an int, which QTest can store without the type being registered,
        // and is cast back in the step.
        QTest::newRow("cancel button") << int(Closer::CancelButton);
        QTest::newRow("escape") << int(Closer::Escape);
        QTest::newRow("close box") << int(Closer::CloseBox);
    }
    void cancelWritesNothing()
    {
        QFETCH(int, closer);
        TestHome home;
        home.addAccount("work");
        const auto before = home.snapshot();
        TfrmAccountEdit dialog;
        dialog.LoadAccount("work", false);
        ModalScript script;
        script.then(Is<TfrmAccountEdit>(), [closer](QWidget* d) {
            // The host is changed first. Without a change, a save made by mistake could write the
            // same bytes and leave the snapshot equal.
            Field(d, "edtHost")->setText("changed");
            CloseWith(d, Closer(closer));
        });
        // Escape and the close box have to end in the same result as the button, since the caller
        // decides by it whether to save.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(home.snapshot(), before);
    }

    void saveFailureNamesTheFile()
    {
        TestHome home;
        TfrmAccountEdit dialog;
        dialog.ResetFields();
        // A slash separates directories and cannot be part of a file name, so writing an account
        // with this name has to fail.
        Field(&dialog, "edtTitle")->setText("a/b");
        try {
            dialog.SaveAccount();
            // Reached only when SaveAccount returned without throwing.
            QFAIL("no error");
        } catch (const std::exception& e) {
            // Only the end of the message is compared, so the part before it may vary. The full
            // message is printed if the check fails.
            QVERIFY2(QString::fromUtf8(e.what()).endsWith(QString::fromUtf8(" に書き込めません")), e.what());
        }
    }
};

// Supplies main() with the QApplication that widgets need, and runs the private slots in the order
// of their declaration. The moc file is included below because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(AccountEditTest)
#include "AccountEditTest.moc"

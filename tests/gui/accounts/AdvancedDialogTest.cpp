// The advanced settings behind "詳細設定(&V)..." of the account form: the name pattern and its
// example, the address encoding, the SFTP key file, the trusted certificate or host key, and what
// reaches the account file through the form's OK.
#include "accounts/AccountProtocol.h"
#include "accounts/AccountStore.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/accounts/TfrmAdvanced.h"
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Looks a control up by type and object name together. It returns null if either does not fit, and
// the callers do not check for that.
template <typename T> T* Child(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

const char* const kHostKey = "SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s";
const char* const kPin =
    "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";

// Gives each protocol only its own kind of trust: SFTP a key file and a host key, FTPS a
// certificate name and fingerprint, plain FTP neither. The expected trust texts and the Forget
// checks depend on this split.
ServerAccount Account(Protocol protocol)
{
    ServerAccount account;
    account.name = "web";
    account.host = "ftp.example.jp";
    account.user = "boku";
    account.password = "Adv-pass-9xq";
    account.dir = "/public_html/";
    account.url = "http://www.example.jp/";
    SetProtocol(account, protocol);
    if (protocol == Protocol::Sftp) {
        account.keyFile = "/home/me/.ssh/id_ed25519";
        account.hostKey = kHostKey;
    } else if (protocol == Protocol::Ftps) {
        account.tlsName = "shared.example.net";
        account.tlsPin = kPin;
    }
    return account;
}

} // namespace

// The first tests work TfrmAdvanced on its own, loaded with settings taken from an Account().
// savedWithTheAccount() goes the whole way from a stored file through the account form and back to
// the file.
class AdvancedDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The example follows every key typed; a refused pattern says why in its place.
    void liveExample_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("shown"); // a regular expression for the whole text
        // No key is typed in this row, so the text checked is the one LoadSettings() put there.
        QTest::newRow("own name") << ""
                                  << "次の名前の例: report\\.pdf";
        // For the sample name report.pdf, {stem} gives "report", {random:6} six characters from
        // a-z and 0-9, and {ext} gives ".pdf" including its dot.
        QTest::newRow("random part") << "{stem}-{random:6}{ext}"
                                     << "次の名前の例: report-[a-z0-9]{6}\\.pdf";
        QTest::newRow("date and time") << "{date}-{time}-{name}"
                                       << "次の名前の例: \\d{8}-\\d{6}-report\\.pdf";
        // Refused patterns are matched loosely: the message must name the offending part, and its
        // other wording is left open.
        QTest::newRow("unknown token") << "{stem}{size}"
                                       << ".*\\{size\\}.*";
        QTest::newRow("slash") << "img/{name}"
                               << ".*「/」.*";
        QTest::newRow("random too short") << "{random:3}"
                                          << ".*\\{random:3\\}.*";
    }
    void liveExample()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, shown);
        TfrmAdvanced dialog;
        dialog.LoadSettings(AdvancedSettings(Account(Protocol::Ftp)), false);
        auto* field = Child<QLineEdit>(&dialog, "edtNamePattern");
        // textEdited is emitted for typing but not for setText(), so the count below shows that
        // every key of the pattern reached the field.
        QSignalSpy edits(field, &QLineEdit::textEdited);
        field->setFocus();
        QTest::keyClicks(field, pattern);
        QCOMPARE(edits.count(), pattern.size());
        const QString text = Child<QLabel>(&dialog, "lblExample")->text();
        // anchoredPattern() makes the expression cover the whole label, so extra text before or
        // after the example fails the row.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(shown)).match(text).hasMatch(),
                 qPrintable(text));
    }

    // OK with a refused pattern: the error box names the token, and the dialog stays open.
    void refusedPatternKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown token") << "{stem}-{user}{ext}"
                                       << "{user}";
        // There is no closing brace to end the token, so the message must quote it from the
        // opening brace on.
        QTest::newRow("unclosed token") << "{stem"
                                        << "{stem";
        QTest::newRow("slash") << "a/{name}"
                               << "/";
        QTest::newRow("random too long") << "{random:33}"
                                         << "{random:33}";
    }
    // The script needs three steps: OK with the bad pattern, the error box, and then the same
    // dialog again, which can only be met there if the refusal left it running.
    void refusedPatternKeepsTheDialogOpen()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, named);
        TfrmAdvanced dialog;
        dialog.LoadSettings(AdvancedSettings(Account(Protocol::Ftp)), false);
        QString message;
        bool openAfterBox = false;
        ModalScript script;
        script
            .then(Is<TfrmAdvanced>(),
                  [&](QWidget* d) {
                      Child<QLineEdit>(d, "edtNamePattern")->setText(pattern);
                      QTest::mouseClick(Child<QPushButton>(d, "btnOK"), Qt::LeftButton);
                  })
            .then(Is<QMessageBox>(),
                  [&](QWidget* box) {
                      message = MessageText(box);
                      qobject_cast<QMessageBox*>(box)->accept();
                  })
            .then(Is<TfrmAdvanced>(), [&](QWidget* d) {
                openAfterBox = d->isVisible();
                // Ends the dialog so that exec() can return. The key goes to the focused widget,
                // as a user's would.
                QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
            });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY2(message.contains(named), qPrintable(message));
        QVERIFY(openAfterBox);
    }

    // Enter in a field closes nothing (as in the account form); Escape is Cancel.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        // -1 cannot be mistaken for a dialog result here, since QDialog::Rejected is 0 and
        // QDialog::Accepted is 1.
        QTest::addColumn<int>("result"); // -1: still open
        QTest::newRow("enter in the pattern") << int(Qt::Key_Return) << -1;
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        TfrmAdvanced dialog;
        dialog.LoadSettings(AdvancedSettings(Account(Protocol::Ftp)), false);
        bool open = false;
        ModalScript script;
        script.then(Is<TfrmAdvanced>(), [&](QWidget* d) {
            QLineEdit* field = Child<QLineEdit>(d, "edtNamePattern");
            field->setFocus();
            QTest::keyClick(field, Qt::Key(key));
            // Read right after the key, before the step itself closes anything. If the dialog is
            // still open, Cancel is clicked, or exec() would never return.
            open = d->isVisible();
            if (open)
                QTest::mouseClick(Child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
        });
        const int closed = dialog.exec();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(open, result == -1);
        // For the Enter row the result comes from the step's own click on Cancel and says nothing
        // about the key, so it is not compared.
        if (result != -1)
            QCOMPARE(closed, result);
    }

    // The key file belongs to SFTP logins; the stored trust is shown with what forgets it.
    void controlsFollowTheAccount_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("keyFileEnabled");
        QTest::addColumn<QString>("trust");
        QTest::newRow("FTP") << int(Protocol::Ftp) << false << QStringLiteral("なし");
        // Both parts of the certificate trust are expected, each on its own line, the name before
        // the fingerprint.
        QTest::newRow("FTPS") << int(Protocol::Ftps) << false
                              << QStringLiteral("証明書の名前: shared.example.net\n証明書の指紋: ") + kPin;
        QTest::newRow("SFTP") << int(Protocol::Sftp) << true << QStringLiteral("ホスト鍵: ") + kHostKey;
    }
    void controlsFollowTheAccount()
    {
        QFETCH(int, protocol);
        QFETCH(bool, keyFileEnabled);
        QFETCH(QString, trust);
        TfrmAdvanced dialog;
        // The second argument says whether the login is SFTP; the key file field and its button
        // are enabled by it.
        dialog.LoadSettings(AdvancedSettings(Account(Protocol(protocol))), Protocol(protocol) == Protocol::Sftp);
        QCOMPARE(Child<QLineEdit>(&dialog, "edtKeyFile")->isEnabled(), keyFileEnabled);
        QCOMPARE(Child<QPushButton>(&dialog, "btnKeyFile")->isEnabled(), keyFileEnabled);
        auto* shown = Child<QPlainTextEdit>(&dialog, "edtTrust");
        QCOMPARE(shown->toPlainText(), trust);
        QVERIFY(shown->isReadOnly());
        // Forget is offered exactly when there is something to forget, that is, when the box shows
        // anything but なし.
        QCOMPARE(Child<QPushButton>(&dialog, "btnForget")->isEnabled(), trust != QStringLiteral("なし"));
        const QString shots = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        // Pictures are taken only on request, and for one row, so the rows do not overwrite each
        // other's files. This comes after the checks because it changes the pattern field.
        if (!shots.isEmpty() && Protocol(protocol) == Protocol::Ftps) {
            Child<QLineEdit>(&dialog, "edtNamePattern")->setText(QStringLiteral("{stem}-{random:6}{ext}"));
            dialog.show();
            QVERIFY(dialog.grab().save(shots + QStringLiteral("/advanced-dialog.png")));
            TfrmAccountEdit form; // with the button that opens it
            form.ResetFields();
            form.show();
            QVERIFY(form.grab().save(shots + QStringLiteral("/account-dialog.png")));
        }
    }

    // Through the account form: what the advanced dialog changed is in the file after the form's
    // OK; the advanced dialog's Cancel changes nothing.
    void savedWithTheAccount_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("change");
        QTest::newRow("pattern and encoding") << int(Protocol::Ftp) << "pattern";
        QTest::newRow("key file chosen") << int(Protocol::Sftp) << "key file";
        QTest::newRow("host key forgotten") << int(Protocol::Sftp) << "forget";
        QTest::newRow("certificate forgotten") << int(Protocol::Ftps) << "forget";
        QTest::newRow("cancelled") << int(Protocol::Ftps) << "cancel";
    }
    void savedWithTheAccount()
    {
        QFETCH(int, protocol);
        QFETCH(QString, change);
        TestHome home;
        ListAccountNames();
        const ServerAccount before = Account(Protocol(protocol));
        WriteAccount(before);
        // The file's bytes before the form opens, for the cancelled row to compare with.
        const QByteArray file = home.accountFile("web");
        const QString keyFile = home.path() + QStringLiteral("id_test");
        // Creates an empty file for the chooser to pick. The temporary QFile closes it at the end
        // of the statement, and the test compares only its path.
        QFile(keyFile).open(QIODevice::WriteOnly);

        TfrmAccountEdit form;
        form.LoadAccount("web", false);
        ModalScript script;
        script.then(Is<TfrmAdvanced>(), [&](QWidget* d) {
            if (change == QLatin1String("pattern")) {
                Child<QLineEdit>(d, "edtNamePattern")->setText(QStringLiteral("{stem}-{random}{ext}"));
                Child<QCheckBox>(d, "chkEncodeAddress")->setChecked(true);
            } else if (change == QLatin1String("forget")) {
                QTest::mouseClick(Child<QPushButton>(d, "btnForget"), Qt::LeftButton);
                QCOMPARE(Child<QPlainTextEdit>(d, "edtTrust")->toPlainText(), QStringLiteral("なし"));
            } else if (change == QLatin1String("key file")) {
                Child<QPushButton>(d, "btnKeyFile")->click(); // the chooser is answered below
                // Skips the OK below: in this row it belongs to the last step, once the chooser
                // has closed.
                return;
            } else if (change == QLatin1String("cancel")) {
                // Forgets the trust first, so that Cancel has a real change to discard.
                QTest::mouseClick(Child<QPushButton>(d, "btnForget"), Qt::LeftButton);
                QTest::mouseClick(Child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
                return;
            }
            QTest::mouseClick(Child<QPushButton>(d, "btnOK"), Qt::LeftButton);
        });
        // Added for this row alone, since in the others no chooser opens and the script would
        // never be finished.
        if (change == QLatin1String("key file"))
            script
                .then(Is<QFileDialog>(),
                      [&](QWidget* chooser) {
                          // Typed into its name field, as a user does.
                          auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                          QVERIFY(name);
                          name->setText(keyFile);
                          auto* files = qobject_cast<QFileDialog*>(chooser);
                          // accept() is protected in QFileDialog but public in QDialog. The call
                          // is virtual, so the cast only gets past the access check and
                          // QFileDialog's own version still runs.
                          static_cast<QDialog*>(files)->accept(); // as its Open button does
                      })
                .then(Is<TfrmAdvanced>(),
                      [](QWidget* d) { QTest::mouseClick(Child<QPushButton>(d, "btnOK"), Qt::LeftButton); });
        Child<QPushButton>(&form, "btnAdvanced")->click();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // Saves the form directly, without its OK button. Until here the advanced dialog's changes
        // are held in the form and not in the file.
        form.SaveAccount();

        const ServerAccount after = ReadAccount("web");
        if (change == QLatin1String("cancel")) {
            // The form was saved in this row too, so the file must come out byte for byte as it
            // was.
            QCOMPARE(home.accountFile("web"), file);
            return;
        }
        // Every field is checked in each of the remaining rows, so a change to one setting that
        // disturbs another is caught too.
        QCOMPARE(after.namePattern, change == QLatin1String("pattern") ? "{stem}-{random}{ext}" : "");
        QCOMPARE(after.encodeAddress, change == QLatin1String("pattern"));
        QCOMPARE(QString::fromStdString(after.keyFile),
                 change == QLatin1String("key file") ? keyFile : QString::fromStdString(before.keyFile));
        const bool forgot = change == QLatin1String("forget");
        // Forgetting empties all three trust fields. An SFTP account had only the host key to lose
        // and an FTPS account only the name and the fingerprint.
        QCOMPARE(after.hostKey, forgot ? std::string() : before.hostKey);
        QCOMPARE(after.tlsPin, forgot ? std::string() : before.tlsPin);
        QCOMPARE(after.tlsName, forgot ? std::string() : before.tlsName);
        // The password is not part of the advanced dialog and must survive the load and the save
        // unchanged.
        QCOMPARE(after.password, before.password);
    }
};

QTEST_MAIN(AdvancedDialogTest)
#include "AdvancedDialogTest.moc"

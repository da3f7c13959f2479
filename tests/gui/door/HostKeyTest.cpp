// The host-key dialog driven by keys, what trusting stores, and the door's SFTP drop: refused for
// an unknown key, asked, trusted, sent again, stored, addresses on the clipboard.
#include "accounts/AccountStore.h"
#include "app/trust/HostKeyDecision.h"
#include "gui/door/AppSetup.h"
#include "gui/door/TfrmHostKey.h"
#include "gui/door/TfrmMain.h"
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"
#include "support/SshServers.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <filesystem>

using namespace velmora;
using velmora::test::Is;
using velmora::test::ModalScript;
using velmora::test::TestHome;

namespace {

// Checks the host-key question at three depths: a TfrmHostKey on an invented question,
// HostKeyDecision::Trust() against a written account, and a whole drop through TfrmMain to a
// running SSH server. The first two share the invented fingerprints kStored and kPresented, which
// Question() and AddSftpAccount() put on the two sides of the comparison. The last takes its key
// from the server and follows the drop through the refusal, the dialog answered by ModalScript,
// the stored key and the second send. initTestCase has to run first, because the door needs the
// pictures in the current directory.
constexpr char kStored[] = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr char kPresented[] = "SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s";

// The default account and host are those that trustStoresOnlyWhatWasShown writes, so a test
// changes just the part that should not match. An unknown key comes with an empty stored print, a
// changed one with kStored.
HostKeyQuestion Question(bool changed, const std::string& account = "ssh", const std::string& host = "ssh.test:2222")
{
    HostKeyQuestion q;
    q.kind = changed ? HostKeyError::Kind::Changed : HostKeyError::Kind::Unknown;
    q.account = account;
    q.host = host;
    q.presented = {"ssh-ed25519", kPresented};
    q.stored = changed ? kStored : "";
    return q;
}

// An empty hostKey makes an account that has not trusted any key yet, which is what leads to the
// question for an unknown key.
void AddSftpAccount(const std::string& name, const std::string& host, const std::string& user,
                    const std::string& password, const std::string& hostKey, const std::string& url = "https://e.jp/")
{
    ListAccountNames();
    ServerAccount account;
    account.name = name;
    account.host = host;
    account.user = user;
    account.password = password;
    account.ssh = true;
    account.hostKey = hostKey;
    account.url = url;
    WriteAccount(account);
}

// A label that is not there gives text such as "(no lblHost)", so the comparison fails and names
// the label instead of crashing on a null pointer.
QString Text(QWidget* dialog, const char* name)
{
    const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(no %1)").arg(QString::fromLatin1(name));
}

// isVisible() is true only while the dialog itself is shown, so call show() first. A label that
// does not exist counts as not shown.
bool Shown(QWidget* dialog, const char* name)
{
    const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label && label->isVisible();
}

QPushButton* Button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

class HostKeyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SetUpApplication(*qApp);
        ::unsetenv("SSH_AUTH_SOCK");
        // The door reads its pictures from the current directory, as it does next to the program.
        for (const char* name : {"normal.bmp", "open.bmp"})
            QVERIFY(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/gui/door/resources/") + name,
                                m_pictureDir.filePath(name)));
        // The current directory belongs to the whole process, so this holds for every test that
        // follows.
        QVERIFY(QDir::setCurrent(m_pictureDir.path()));
    }

    void dialogShowsTheFacts_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("trust");
        // Depends on the key type alone and not on whether the key is unknown or changed.
        QTest::addColumn<QString>("keyFile"); // where the server shows the print to compare
        QTest::newRow("unknown") << false << "ssh-ed25519"
                                 << "ホスト鍵の確認"
                                 << "信頼して接続する(&T)"
                                 << "ssh-keygen -lf /etc/ssh/ssh_host_ed25519_key.pub";
        QTest::newRow("changed") << true << "ssh-ed25519"
                                 << "ホスト鍵が変わっています"
                                 << "新しい鍵を信頼する(&T)"
                                 << "ssh-keygen -lf /etc/ssh/ssh_host_ed25519_key.pub";
        QTest::newRow("unknown ecdsa") << false << "ecdsa-sha2-nistp256"
                                       << "ホスト鍵の確認"
                                       << "信頼して接続する(&T)"
                                       << "ssh-keygen -lf /etc/ssh/ssh_host_ecdsa_key.pub";
        // The type names a signature algorithm, rsa-sha2-512, while the server's key file is named
        // just rsa. The advice therefore has to map the type to the file and cannot paste it into
        // the path.
        QTest::newRow("changed rsa") << true << "rsa-sha2-512"
                                     << "ホスト鍵が変わっています"
                                     << "新しい鍵を信頼する(&T)"
                                     << "ssh-keygen -lf /etc/ssh/ssh_host_rsa_key.pub";
    }
    void dialogShowsTheFacts()
    {
        QFETCH(bool, changed);
        QFETCH(QString, type);
        QFETCH(QString, caption);
        QFETCH(QString, trust);
        QFETCH(QString, keyFile);
        HostKeyQuestion question = Question(changed, "office nas");
        // The type is replaced before the decision is built from the question, so that the dialog
        // sees the type of this row.
        question.presented.type = type.toStdString();
        const HostKeyDecision decision(question);
        TfrmHostKey dialog(decision);
        dialog.show();
        // Pictures are saved only when the variable names a directory; the checks below do not
        // depend on them. The row's tag is part of the file name, so rows do not overwrite each
        // other.
        const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        if (!dir.isEmpty())
            dialog.grab().save(dir + QStringLiteral("/host-key-") + QString::fromUtf8(QTest::currentDataTag()) +
                               QStringLiteral(".png"));
        QCOMPARE(dialog.windowTitle(), caption);
        // Whose question it is, and about which server, as in the certificate question.
        QCOMPARE(Text(&dialog, "lblAccount"), QStringLiteral("office nas"));
        QCOMPARE(Text(&dialog, "lblHost"), QStringLiteral("ssh.test:2222"));
        QCOMPARE(Text(&dialog, "lblKeyType"), type);
        QCOMPARE(Text(&dialog, "lblFingerprint"), QString::fromLatin1(kPresented));
        // The old print and the warning belong to a changed key only; for an unknown key there is
        // nothing to compare with, so both must stay hidden.
        QCOMPARE(Shown(&dialog, "lblOldFingerprint"), changed);
        if (changed)
            QCOMPARE(Text(&dialog, "lblOldFingerprint"), QString::fromLatin1(kStored));
        QCOMPARE(Shown(&dialog, "lblWarning"), changed);
        if (changed)
            QVERIFY(Text(&dialog, "lblWarning").contains("間に入って"));
        // What to compare, and where the server shows it.
        const QString advice = Text(&dialog, "lblAdvice");
        QVERIFY2(advice.contains("指紋") && advice.contains("確かめて"), qPrintable(advice));
        QVERIFY2(advice.contains(keyFile), qPrintable(advice));
        QCOMPARE(Button(&dialog, "btnTrust")->text(), trust);
        QCOMPARE(Button(&dialog, "btnCancel")->text(), QStringLiteral("キャンセル"));
        // Cancel is the default button, so pressing Enter without reading refuses the key.
        // keysAnswerIt tries the same with a real key press.
        QVERIFY(Button(&dialog, "btnCancel")->isDefault());
        QVERIFY(!Button(&dialog, "btnTrust")->isDefault());
    }

    void keysAnswerIt_data()
    {
        // The keys, modifiers and results travel as int and are cast back to the Qt enums in the
        // test.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("result");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << int(QDialog::Rejected);
        QTest::newRow("Enter presses Cancel") << int(Qt::Key_Return) << 0 << int(QDialog::Rejected);
        // The T comes from the &T in the caption of the trust button.
        QTest::newRow("Alt+T trusts") << int(Qt::Key_T) << int(Qt::AltModifier) << int(QDialog::Accepted);
    }
    void keysAnswerIt()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, result);
        const HostKeyDecision decision(Question(true));
        TfrmHostKey dialog(decision);
        ModalScript script;
        // Set up before exec(), which does not return until the dialog is closed; the key has to
        // be pressed from within its event loop.
        script.then(Is<TfrmHostKey>(), [&](QWidget* d) {
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        });
        QCOMPARE(dialog.exec(), result);
        // Rejected alone would not prove that the key did it, so the script must also have reached
        // its end.
        QVERIFY2(script.finished(), qPrintable(script.failure()));
    }

    // Trust() compares the question with the account as it is now, and writes only if they still
    // agree. The refusals come first, while the account holds kStored; the one success comes last
    // because it replaces that key.
    void trustStoresOnlyWhatWasShown()
    {
        TestHome home;
        AddSftpAccount("ssh", "ssh.test:2222", "u", "p", kStored);
        QVERIFY(!HostKeyDecision(Question(false)).Trust()); // the account has a key by now
        // A refused Trust() must leave the stored key as it was, not merely return false.
        QCOMPARE(ReadAccount("ssh").hostKey, std::string(kStored));
        QVERIFY(!HostKeyDecision(Question(true, "ssh", "other.test")).Trust()); // another host by now
        // No account has this name, so there is nowhere to store the key.
        QVERIFY(!HostKeyDecision(Question(true, "gone")).Trust());
        QCOMPARE(ReadAccount("ssh").hostKey, std::string(kStored));
        // Account, host and old key all match now, so kStored gives way to kPresented.
        QVERIFY(HostKeyDecision(Question(true)).Trust());
        QCOMPARE(ReadAccount("ssh").hostKey, std::string(kPresented));
    }

    void doorAsksTrustsAndSendsTheDropAgain_data()
    {
        QTest::addColumn<bool>("trust");
        QTest::newRow("trusted") << true;
        QTest::newRow("cancelled") << false;
    }
    void doorAsksTrustsAndSendsTheDropAgain()
    {
        QFETCH(bool, trust);
        TestHome home;
        velmora::test::AsyncSshServer server;
        // The empty host key makes the server unknown. The address ends in a slash, and the file
        // name is appended to it.
        AddSftpAccount("ssh", server.Host(), server.User(), server.Password(), "", "https://e.jp/up/");
        velmora::test::TempDir files;
        // A name with a space and non-ASCII letters, to follow it through the SFTP path, the file
        // on the server and the address.
        velmora::test::WriteFile(files / "写真 1.txt", "picture");
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

        TfrmMain door;
        QDir::setCurrent(m_pictureDir.path());
        QSignalSpy finished(&door, &TfrmMain::uploadFinished);
        // The texts are copied out while the dialog exists and compared later: a failing QCOMPARE
        // inside the lambda would leave only the lambda, not the test.
        QMap<QString, QString> seen;
        ModalScript script(20000);
        script.then(Is<TfrmHostKey>(), [&](QWidget* d) {
            for (const char* label : {"lblAccount", "lblHost", "lblKeyType", "lblFingerprint", "lblAdvice"})
                seen[label] = Text(d, label);
            const QString shots = qEnvironmentVariable("VELMORA_SCREENSHOTS");
            if (!shots.isEmpty())
                d->grab().save(shots + QStringLiteral("/host-key-door-") + QString::fromUtf8(QTest::currentDataTag()) +
                               QStringLiteral(".png"));
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, trust ? Qt::Key_T : Qt::Key_Escape,
                            trust ? Qt::AltModifier : Qt::NoModifier);
        });
        door.dropsDrop({QString::fromStdString(files / "写真 1.txt")});
        QVERIFY(finished.wait(20000));
        // The first send is refused because of the unknown key, and the door reports that as a
        // failed upload of its own; the second send has its own signal.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        // Also stops on a failure of the script, so that the next line can print the script's
        // reason instead of a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(script.finished() || !script.failure().isEmpty(), 20000);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // The question names the account and the server, and shows the key the server presented.
        QCOMPARE(seen["lblAccount"], QStringLiteral("ssh"));
        QCOMPARE(seen["lblHost"], QString::fromStdString(server.Host()));
        QCOMPARE(seen["lblKeyType"], QString::fromStdString(server.HostKey().type));
        QCOMPARE(seen["lblFingerprint"], QString::fromStdString(server.HostKey().fingerprint));
        // Only the start of the path is checked, because the rest depends on the type of key the
        // server has.
        QVERIFY2(seen["lblAdvice"].contains("ssh-keygen -lf /etc/ssh/ssh_host_"), qPrintable(seen["lblAdvice"]));
        if (!trust) {
            // Gives a wrongly repeated send time to show itself; without the wait, the count of 1
            // would prove little.
            QTest::qWait(300);
            QCOMPARE(finished.count(), 1);
            QCOMPARE(ReadAccount("ssh").hostKey, std::string());
            QVERIFY(!std::filesystem::exists(server.Root() + "/写真 1.txt"));
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
            return;
        }
        // The second signal comes without another dropsDrop call: trusting the key is what sends
        // the drop again.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        // Stored is the print of the server's own key, the same one the dialog showed.
        QCOMPARE(ReadAccount("ssh").hostKey, server.HostKey().fingerprint);
        QCOMPARE(velmora::test::ReadFile(server.Root() + "/写真 1.txt"), std::string("picture"));
        // The address is the account's URL plus the file name as it is, with the space and the
        // letters not percent-encoded, and a line break at the end.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("https://e.jp/up/写真 1.txt\n"));
    }

private:
    QTemporaryDir m_pictureDir;
};

QTEST_MAIN(HostKeyTest)
#include "HostKeyTest.moc"

// The door's question about a refused server certificate, driven by keys against real servers
// with certificates made for the test: what each case shows and offers, the decision stored for
// that account alone, the drop sent again, and no question where none is needed.
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestCa.h"

#include "accounts/AccountStore.h"
#include "gui/door/AppSetup.h"
#include "gui/door/TfrmCertificate.h"
#include "gui/door/TfrmMain.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace velmora;
using velmora::test::ModalScript;

namespace {

// The question is recognised by its object name; the scripts below answer only this dialog.
const ModalScript::Match kQuestion = velmora::test::HasObjectName(QStringLiteral("TfrmCertificate"));

// A label's text as one line (fingerprints are shown on two).
QString Text(QWidget* dialog, const char* name)
{
    // The line break stands where a colon would be, so "AB" over "CD" reads "AB:CD" and can be
    // compared with a fingerprint written on one line.
    return dialog->findChild<QLabel*>(name)->text().replace(QLatin1Char('\n'), QLatin1Char(':'));
}
// isVisible() is also false when a parent is hidden, so this must be asked while the dialog is
// open.
bool Shown(QWidget* dialog, const char* name) { return dialog->findChild<QWidget*>(name)->isVisible(); }

// Writes an account that can log in to the given server, so only the certificate can stand in the
// way. An empty pin means that no certificate has been accepted for it yet. The name is also part
// of the URL, which lets the clipboard checks tell which account a link came from.
void AddSecureAccount(const std::string& name, const velmora::test::RealFtpServer& server, const std::string& pin = {})
{
    ListAccountNames(); // makes the account folder
    ServerAccount account;
    account.name = name;
    account.host = server.Host();
    account.user = server.User();
    account.password = server.Password();
    account.passive = true;
    account.secure = true;
    account.dir = ".";
    account.url = "https://example.test/" + name + "/";
    account.tlsPin = pin;
    WriteAccount(account);
}

} // namespace

// Each test starts a server with a chosen certificate, writes accounts for it and drops a file on
// the door. The upload runs while the test waits in the event loop, where the ModalScript answers
// the question. The uploadFinished signals tell how many attempts were made and how each one
// ended, and the account files and the server's folder show what was stored and sent.
class DoorCertificateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachCaseOffersItsDecisionAndTheDropGoesAgain_data();
    void eachCaseOffersItsDecisionAndTheDropGoesAgain();
    void cancelStoresNothingAndSendsNothing_data();
    void cancelStoresNothingAndSendsNothing();
    void otherFailuresAskNothing();

private:
    void Shot(QWidget* dialog, const QString& name);

    // The certificates of all tests come from this one authority. It is made in initTestCase() and
    // kept to the end.
    std::unique_ptr<velmora::test::TestCa> m_ca;
    std::unique_ptr<QTemporaryDir> m_pictureDir;
    // Replaced for each data row, so a decision stored in one row cannot answer the question of
    // the next.
    std::unique_ptr<velmora::test::TestHome> m_home;
    velmora::test::TempDir m_files;
};

void DoorCertificateTest::initTestCase()
{
    SetUpApplication(*qApp);
    m_ca = std::make_unique<velmora::test::TestCa>();
    // With the test authority trusted, the ordinary server certificate passes, and the others are
    // refused for their own fault alone.
    m_ca->TrustInThisProcess();
    m_pictureDir = std::make_unique<QTemporaryDir>();
    for (const char* name : {"normal.bmp", "open.bmp"})
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/gui/door/resources/") + name,
                            m_pictureDir->filePath(name)));
    QVERIFY(QDir::setCurrent(m_pictureDir->path()));
}

void DoorCertificateTest::init()
{
    m_home = std::make_unique<velmora::test::TestHome>();
    // QtTest calls init() before each data row. The known text shows later whether an upload has
    // put a link on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
}

void DoorCertificateTest::cleanup() { m_home.reset(); }

// With VELMORA_SCREENSHOTS set, each dialog case is kept there as a picture to look at.
void DoorCertificateTest::Shot(QWidget* dialog, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    // The folder must exist already, as save() does not make it. The name is the row's tag, giving
    // for example expired.png.
    if (!dir.isEmpty())
        dialog->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void DoorCertificateTest::eachCaseOffersItsDecisionAndTheDropGoesAgain_data()
{
    QTest::addColumn<QString>("shown");  // the server's certificate
    QTest::addColumn<QString>("pinned"); // the account's pin before ("" none)
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedPin");
    QTest::addColumn<QString>("problem");
    // The one row that stores a name: the certificate stays unpinned and its name, wrong.example,
    // is accepted for the account.
    QTest::newRow("other_name") << "wrong"
                                << ""
                                << "証明書の名前で接続する(&N)" << int(Qt::Key_N) << "wrong.example"
                                << ""
                                << "証明書が別の名前で発行されています";
    QTest::newRow("self_signed") << "self"
                                 << ""
                                 << "この証明書を信頼する(&T)" << int(Qt::Key_T) << ""
                                 << "self"
                                 << "証明書が信頼できる発行者のものではありません (自己署名など)";
    QTest::newRow("expired") << "expired"
                             << ""
                             << "この証明書を信頼する(&T)" << int(Qt::Key_T) << ""
                             << "expired"
                             << "証明書の有効期限が切れているか、まだ有効になっていません";
    // This certificate would pass by itself, but the account has the fingerprint of another one
    // pinned. The pin decides, and trusting replaces it with the new fingerprint.
    QTest::newRow("changed") << "server"
                             << "self"
                             << "新しい証明書を信頼する(&T)" << int(Qt::Key_T) << ""
                             << "server"
                             << "証明書が、信頼したときのものから変わっています";
}

void DoorCertificateTest::eachCaseOffersItsDecisionAndTheDropGoesAgain()
{
    QFETCH(QString, shown);
    QFETCH(QString, pinned);
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, storedName);
    QFETCH(QString, storedPin);
    QFETCH(QString, problem);
    // Turns a name from the table into certificate and key. The last return serves "server", the
    // valid certificate.
    const auto cert = [&](const QString& which) {
        if (which == "wrong")
            return velmora::test::ServerTls{m_ca->WrongNameCert(), m_ca->WrongNameKey()};
        if (which == "self")
            return velmora::test::ServerTls{m_ca->UntrustedCert(), m_ca->UntrustedKey()};
        if (which == "expired")
            return velmora::test::ServerTls{m_ca->ExpiredCert(), m_ca->ExpiredKey()};
        return velmora::test::ServerTls{m_ca->ServerCert(), m_ca->ServerKey()};
    };
    // An empty name gives an empty fingerprint, so rows without a pin need no special case when
    // accounts are written or compared.
    const auto fingerprint = [&](const QString& which) {
        return which.isEmpty() ? std::string() : m_ca->Fingerprint(cert(which).cert);
    };
    // The server has to run before the accounts are written, because they take host, user and
    // password from it.
    velmora::test::VsftpdServer server(cert(shown));
    AddSecureAccount("site", server, fingerprint(pinned));
    AddSecureAccount("bystander", server); // the decision is one account's alone
    velmora::test::WriteFile(m_files / "a.txt", "a");
    velmora::test::WriteFile(m_files / "b.txt", "b");

    TfrmMain door;
    door.BuildServerMenu("site");
    // Connected before the drop, so that no signal is missed.
    QSignalSpy finished(&door, &TfrmMain::uploadFinished);
    // What the question showed, compared after it is answered (a failed comparison must not
    // leave the modal dialog open).
    QMap<QString, QString> seen;
    ModalScript script;
    script.named(QStringLiteral("the certificate question")).then(kQuestion, [&](QWidget* w) {
        seen["title"] = w->windowTitle();
        for (const char* label :
             {"lblProblem", "lblAccount", "lblHost", "lblFingerprint", "lblIssuer", "lblDates", "lblOldFingerprint"})
            seen[label] = Text(w, label);
        for (const char* widget : {"lblWarning", "lblOldFingerprint", "cboName"})
            seen[QStringLiteral("shown ") + widget] = Shown(w, widget) ? "yes" : "no";
        seen["name"] = w->findChild<QComboBox*>("cboName")->currentText();
        seen["trust"] = w->findChild<QPushButton*>("btnTrust")->text();
        seen["trust default"] = w->findChild<QPushButton*>("btnTrust")->isDefault() ? "yes" : "no";
        seen["cancel"] = w->findChild<QPushButton*>("btnCancel")->text();
        seen["cancel default"] = w->findChild<QPushButton*>("btnCancel")->isDefault() ? "yes" : "no";
        Shot(w, QString::fromUtf8(QTest::currentDataTag()));
        // Alt with the letter presses the trust button through its mnemonic, for example Alt+N for
        // the text ending in (&N).
        QTest::keyClick(w, Qt::Key(key), Qt::AltModifier);
    });
    door.dropsDrop({QString::fromStdString(m_files / "a.txt")});
    // Two signals from one drop: the refused attempt, and the one sent again after the decision.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 30000);
    QVERIFY2(script.finished(), qPrintable(script.failure()));
    QCOMPARE(seen["title"], QStringLiteral("サーバー証明書の確認"));
    QCOMPARE(seen["lblProblem"], problem);
    QCOMPARE(seen["lblAccount"], QStringLiteral("site"));
    QCOMPARE(seen["lblHost"], QString::fromStdString(server.Host()));
    QCOMPARE(seen["lblFingerprint"], QString::fromStdString(fingerprint(shown)));
    // A self-signed certificate is its own issuer, so it shows localhost where the others show the
    // test authority.
    QVERIFY(seen["lblIssuer"].contains(shown == "self" ? "CN=localhost" : "CN=Velmora Test CA"));
    QVERIFY(!seen["lblDates"].isEmpty());
    // The warning and the old fingerprint belong to a changed certificate, so they may appear only
    // when the account had a pin.
    const QString changed = pinned.isEmpty() ? "no" : "yes";
    QCOMPARE(seen["shown lblWarning"], changed);
    QCOMPARE(seen["shown lblOldFingerprint"], changed);
    if (!pinned.isEmpty())
        QCOMPARE(seen["lblOldFingerprint"], QString::fromStdString(fingerprint(pinned)));
    // The choice of names is offered only where the name is what was wrong.
    QCOMPARE(seen["shown cboName"], storedName.isEmpty() ? "no" : "yes");
    if (!storedName.isEmpty())
        QCOMPARE(seen["name"], storedName);
    QCOMPARE(seen["trust"], button);
    // Cancel is the default button, so pressing Enter without reading does not accept a
    // certificate.
    QCOMPARE(seen["trust default"], QStringLiteral("no"));
    QCOMPARE(seen["cancel"], QStringLiteral("キャンセル"));
    QCOMPARE(seen["cancel default"], QStringLiteral("yes"));
    // The first argument of the signal is success, the second the message.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // The refusal the door reports gives the question's reason, not the TLS library's English.
    const QString refusal = finished.at(0).at(1).toString();
    QVERIFY2(refusal.contains(problem), qPrintable(refusal));
    QVERIFY2(!refusal.contains(QStringLiteral("certificate")) && !refusal.contains(QStringLiteral("mismatch")),
             qPrintable(refusal));
    QCOMPARE(finished.at(1).at(0).toBool(), true);
    QCOMPARE(velmora::test::ReadFile(server.Root() + "/a.txt"), std::string("a"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.test/site/a.txt\n"));
    // Read back from disk, the account holds either the name or the pin, as the row says, and the
    // other one is empty.
    const ServerAccount site = ReadAccount("site");
    QCOMPARE(QString::fromStdString(site.tlsName), storedName);
    QCOMPARE(site.tlsPin, fingerprint(storedPin));
    QVERIFY(ReadAccount("bystander").tlsPin.empty() && ReadAccount("bystander").tlsName.empty());

    // A second drop to that server asks nothing.
    bool asked = false;
    // This script is there to catch a question that should not come, so it is not checked for
    // having finished. Escape would close such a dialog, and the flag would report it.
    ModalScript again(3000);
    again.then(kQuestion, [&](QWidget* w) {
        asked = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    door.dropsDrop({QString::fromStdString(m_files / "b.txt")});
    // One more signal only: with the decision stored, the first attempt succeeds.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 30000);
    QCOMPARE(finished.at(2).at(0).toBool(), true);
    QVERIFY(!asked);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.test/site/b.txt\n"));
}

void DoorCertificateTest::cancelStoresNothingAndSendsNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("enter");
    QTest::newRow("escape") << int(Qt::Key_Escape) << false;
    // Return goes to the default button, which is Cancel, so it must act just like Escape.
    QTest::newRow("enter_presses_the_default_cancel") << int(Qt::Key_Return) << true;
}

void DoorCertificateTest::cancelStoresNothingAndSendsNothing()
{
    QFETCH(int, key);
    velmora::test::VsftpdServer server(velmora::test::ServerTls{m_ca->UntrustedCert(), m_ca->UntrustedKey()});
    AddSecureAccount("site", server);
    // The whole file is kept and compared later, so a change to any field would show, not only one
    // to the pin or the name.
    const std::string before = velmora::test::ReadFile(AccountFilePath("site"));
    velmora::test::WriteFile(m_files / "a.txt", "a");
    TfrmMain door;
    door.BuildServerMenu("site");
    QSignalSpy finished(&door, &TfrmMain::uploadFinished);
    ModalScript script;
    script.then(kQuestion, [&](QWidget* w) { QTest::keyClick(w, Qt::Key(key)); });
    door.dropsDrop({QString::fromStdString(m_files / "a.txt")});
    // Waits for the question to be answered, which happens in the event loop while the upload is
    // under way.
    QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 30000);
    QTest::qWait(1500); // time for a drop sent again, which must not come
    // Exactly one signal, the refused attempt, as cancelling must not start another.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(velmora::test::ReadFile(AccountFilePath("site")), before);
    QVERIFY(!std::filesystem::exists(server.Root() + "/a.txt"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

void DoorCertificateTest::otherFailuresAskNothing()
{
    // A plain account, and a secure one whose login is refused: the tooltip tells, no question.
    velmora::test::VsftpdServer plain;
    // This server's certificate is valid and trusted, so the connection gets as far as the login.
    velmora::test::VsftpdServer secure(velmora::test::ServerTls{m_ca->ServerCert(), m_ca->ServerKey()});
    ListAccountNames();
    ServerAccount refused;
    refused.name = "plain";
    refused.host = "127.0.0.1:1";
    WriteAccount(refused);
    AddSecureAccount("secure", secure);
    ServerAccount wrongUser = ReadAccount("secure");
    // Only the user is changed after reading the account back, so the failure comes from the login
    // and not from the certificate.
    wrongUser.user = "nobody";
    WriteAccount(wrongUser);
    velmora::test::WriteFile(m_files / "a.txt", "a");
    for (const char* name : {"plain", "secure"}) {
        // A new door for each account, so the signal count starts at 0 and the tooltip cannot be
        // left over from the other failure.
        TfrmMain door;
        door.BuildServerMenu(name);
        QSignalSpy finished(&door, &TfrmMain::uploadFinished);
        bool asked = false;
        ModalScript script(3000);
        script.then(kQuestion, [&](QWidget* w) {
            asked = true;
            QTest::keyClick(w, Qt::Key_Escape);
        });
        door.dropsDrop({QString::fromStdString(m_files / "a.txt")});
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        // Leaves time for a question that might open only after the signal.
        QTest::qWait(300);
        QVERIFY2(!asked, name);
        QVERIFY(!door.toolTip().isEmpty());
    }
}

QTEST_MAIN(DoorCertificateTest)
#include "DoorCertificateTest.moc"

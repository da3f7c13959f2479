// One trust question per account: drops for the account that arrive or come back refused while
// its host-key or certificate question is open wait for the one answer; trust sends every one of
// them, cancel sends none and says so. Against the harness's real SSH and FTPS servers.
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"
#include "support/RealServers.h"
#include "support/SshServers.h"
#include "support/TempDir.h"
#include "support/TestCa.h"

#include "accounts/AccountStore.h"
#include "gui/door/AppSetup.h"
#include "gui/door/FailureMark.h"
#include "gui/door/TfrmHostKey.h"
#include "gui/door/TfrmMain.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace velmora;
using velmora::test::ModalScript;

namespace {

// A server whose trust needs the user's decision, and the account that uses it.
struct UntrustedServer {
    // StartServer fills exactly one of ssh and ftps and leaves the other null. The pointer keeps
    // the server running, so the struct has to outlive the door that uploads to it.
    std::unique_ptr<velmora::test::AsyncSshServer> ssh;
    std::unique_ptr<velmora::test::VsftpdServer> ftps;
    // The directory on disk that the server stores into. The test looks here directly, so what it
    // finds does not depend on what the door reports.
    std::string root;
    ModalScript::Match question;
};

// Starts the server and writes the account "site" for it. Neither branch sets hostKey or tlsPin,
// so the first connection has nothing to compare against and the question must come. The account
// is written here, so the test creates its TestHome before calling this.
UntrustedServer StartServer(bool certificate, const velmora::test::TestCa& ca)
{
    UntrustedServer server;
    ListAccountNames();
    ServerAccount account;
    account.name = "site";
    account.url = "https://e.jp/";
    if (certificate) {
        server.ftps = std::make_unique<velmora::test::VsftpdServer>(
            velmora::test::ServerTls{ca.UntrustedCert(), ca.UntrustedKey()});
        server.root = server.ftps->Root();
        server.question = velmora::test::HasObjectName(QStringLiteral("TfrmCertificate"));
        account.host = server.ftps->Host();
        account.user = server.ftps->User();
        account.password = server.ftps->Password();
        account.passive = true;
        account.secure = true;
        account.dir = ".";
    } else {
        server.ssh = std::make_unique<velmora::test::AsyncSshServer>();
        server.root = server.ssh->Root();
        server.question = velmora::test::Is<TfrmHostKey>();
        account.host = server.ssh->Host();
        account.user = server.ssh->User();
        account.password = server.ssh->Password();
        account.ssh = true;
    }
    WriteAccount(account);
    return server;
}

// What the account trusts now: its pin or its host key.
std::string Trusted(bool certificate)
{
    // Reads the account from the store each time, so it sees what the door wrote while the test
    // ran. Empty means that nothing is trusted yet.
    const ServerAccount account = ReadAccount("site");
    return certificate ? account.tlsPin : account.hostKey;
}

} // namespace

class DoorTrustWaitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SetUpApplication(*qApp);
        ::unsetenv("SSH_AUTH_SOCK");
        // Made once and used by every row; the test dereferences it, which works because Qt Test
        // runs initTestCase first.
        m_ca = std::make_unique<velmora::test::TestCa>();
    }

    void dropsWaitForTheOneAnswer_data()
    {
        QTest::addColumn<bool>("certificate"); // else an SSH host key
        QTest::addColumn<bool>("trust");
        QTest::addColumn<bool>("laterDuringQuestion"); // else queued right behind the first drop
        // Six of the eight combinations are listed: cancelling is tried only with the later drops
        // arriving during the question.
        QTest::newRow("host key trusted, later drops during the question") << false << true << true;
        QTest::newRow("host key trusted, later drops queued before it") << false << true << false;
        QTest::newRow("host key cancelled, later drops during the question") << false << false << true;
        QTest::newRow("certificate trusted, later drops during the question") << true << true << true;
        QTest::newRow("certificate trusted, later drops queued before it") << true << true << false;
        QTest::newRow("certificate cancelled, later drops during the question") << true << false << true;
    }
    void dropsWaitForTheOneAnswer()
    {
        QFETCH(bool, certificate);
        QFETCH(bool, trust);
        QFETCH(bool, laterDuringQuestion);
        // The home, the server and the files are declared before the door, so they are destroyed
        // after it and are still there while the door shuts down.
        velmora::test::TestHome home;
        const UntrustedServer server = StartServer(certificate, *m_ca);
        velmora::test::TempDir files;
        const QStringList names{"a.txt", "b.txt", "c.txt"};
        for (const QString& name : names)
            velmora::test::WriteFile(files / name.toStdString(), name.toStdString());
        // One path per call, so the three files arrive as three separate drops and not as one drop
        // of three.
        const auto drop = [&](int i) { return QStringList{QString::fromStdString(files / names[i].toStdString())}; };
        const auto stored = [&](const QString& name) {
            return std::filesystem::exists(server.root + "/" + name.toStdString());
        };
        // A marker text: it can only disappear if an upload puts addresses on the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

        TfrmMain door;
        door.show();
        QVERIFY(QTest::qWaitForWindowExposed(&door));
        QSignalSpy finished(&door, &TfrmMain::uploadFinished);
        int questions = 0;
        ModalScript script(20000);
        // Answers one question. The count goes up first, so only question 1 makes the later drops,
        // from inside the open dialog, and only question 1 can be trusted. A second question would
        // get Escape and then fail the count below.
        const auto ask = [&](QWidget* d) {
            if (++questions == 1 && laterDuringQuestion) {
                door.dropsDrop(drop(1));
                door.dropsDrop(drop(2));
            }
            const bool yes = questions == 1 && trust;
            // The key goes to the widget with the focus, as real typing would; a dialog without
            // one gets the key itself.
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, yes ? Qt::Key_T : Qt::Key_Escape,
                            yes ? Qt::AltModifier : Qt::NoModifier);
        };
        // Further questions must not come; if they do, they are answered too, so the test ends.
        for (int i = 0; i < 4; ++i)
            script.then(server.question, ask);
        door.dropsDrop(drop(0));
        if (!laterDuringQuestion) {
            door.dropsDrop(drop(1));
            door.dropsDrop(drop(2));
        }
        // Both halves are needed: before the first question opens there is no modal window either,
        // so the second half alone would pass at once.
        QTRY_VERIFY_WITH_TIMEOUT(questions >= 1 && !QApplication::activeModalWidget(), 30000);

        if (!trust) {
            QCOMPARE(questions, 1);
            QVERIFY(door.failureMark().shown());
            // The message counts all three waiting files, not just the one whose refusal raised
            // the question.
            QVERIFY2(door.toolTip().contains(QStringLiteral("3 ファイル")), qPrintable(door.toolTip()));
            // The three drops end in a single uploadFinished, not one for each.
            QCOMPARE(finished.count(), 1);
            QCOMPARE(Trusted(certificate), std::string());
            for (const QString& name : names)
                QVERIFY(!stored(name));
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
            return;
        }
        for (const QString& name : names)
            QTRY_VERIFY_WITH_TIMEOUT(stored(name), 30000);
        // Each drop replaces the clipboard with its own address, so the text of the last one,
        // c.txt, remains. This also shows that the waiting drops went out in the order they were
        // made.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("https://e.jp/c.txt\n"), 30000);
        // The clipboard may change before the door is idle, so the mark and the tooltip are
        // checked only after this.
        QTRY_VERIFY_WITH_TIMEOUT(!door.uploading(), 30000);
        // Counted only now, when all three drops are through, so a question raised by the second
        // or third would show up as well.
        QCOMPARE(questions, 1);
        for (const QString& name : names)
            QCOMPARE(velmora::test::ReadFile(server.root + "/" + name.toStdString()), name.toStdString());
        QVERIFY(!Trusted(certificate).empty());
        QVERIFY(!door.failureMark().shown());
        // One file, not three: the tooltip tells of the last drop, and each drop carried one file.
        QVERIFY(door.toolTip().startsWith(QStringLiteral("1 ファイルをアップロードしました")));
    }

private:
    std::unique_ptr<velmora::test::TestCa> m_ca;
};

QTEST_MAIN(DoorTrustWaitTest)
#include "DoorTrustWaitTest.moc"

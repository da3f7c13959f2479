// One trust question per account: drops for the account that arrive or come back refused while
// its host-key question is open wait for the one answer; trust sends every one of them, cancel
// sends none and says so. Against the harness's real SSH server.
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"
#include "support/SshServers.h"
#include "support/TempDir.h"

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

using namespace velmora;
using velmora::test::Is;
using velmora::test::ModalScript;

namespace {

void AddSftpAccount(const velmora::test::AsyncSshServer& server)
{
    ListAccountNames();
    ServerAccount account;
    account.name = "ssh";
    account.host = server.Host();
    account.user = server.User();
    account.password = server.Password();
    account.ssh = true;
    account.url = "https://e.jp/";
    WriteAccount(account);
}

void Answer(QWidget* dialog, bool trust)
{
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, trust ? Qt::Key_T : Qt::Key_Escape,
                    trust ? Qt::AltModifier : Qt::NoModifier);
}

} // namespace

class DoorTrustWaitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SetUpApplication(*qApp);
        ::unsetenv("SSH_AUTH_SOCK");
    }

    void dropsWaitForTheOneHostKeyAnswer_data()
    {
        QTest::addColumn<bool>("trust");
        QTest::addColumn<bool>("laterDuringQuestion"); // else queued right behind the first drop
        QTest::newRow("trusted, later drops during the question") << true << true;
        QTest::newRow("trusted, later drops queued before it") << true << false;
        QTest::newRow("cancelled, later drops during the question") << false << true;
    }
    void dropsWaitForTheOneHostKeyAnswer()
    {
        QFETCH(bool, trust);
        QFETCH(bool, laterDuringQuestion);
        velmora::test::TestHome home;
        velmora::test::AsyncSshServer server;
        AddSftpAccount(server);
        velmora::test::TempDir files;
        const QStringList names{"a.txt", "b.txt", "c.txt"};
        for (const QString& name : names)
            velmora::test::WriteFile(files / name.toStdString(), name.toStdString());
        const auto drop = [&](int i) { return QStringList{QString::fromStdString(files / names[i].toStdString())}; };
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

        TfrmMain door;
        door.show();
        QVERIFY(QTest::qWaitForWindowExposed(&door));
        QSignalSpy finished(&door, &TfrmMain::uploadFinished);
        int questions = 0;
        ModalScript script(20000);
        const auto ask = [&](QWidget* d) {
            if (++questions == 1 && laterDuringQuestion) {
                door.dropsDrop(drop(1));
                door.dropsDrop(drop(2));
            }
            Answer(d, questions == 1 && trust);
        };
        // Further questions must not come; if they do, they are answered too, so the test ends.
        for (int i = 0; i < 4; ++i)
            script.then(Is<TfrmHostKey>(), ask);
        door.dropsDrop(drop(0));
        if (!laterDuringQuestion) {
            door.dropsDrop(drop(1));
            door.dropsDrop(drop(2));
        }
        QTRY_VERIFY_WITH_TIMEOUT(questions >= 1 && !QApplication::activeModalWidget(), 20000);

        if (!trust) {
            QCOMPARE(questions, 1);
            QVERIFY(door.failureMark().shown());
            QVERIFY2(door.toolTip().contains(QStringLiteral("3 ファイル")), qPrintable(door.toolTip()));
            QCOMPARE(finished.count(), 1);
            QCOMPARE(ReadAccount("ssh").hostKey, std::string());
            for (const QString& name : names)
                QVERIFY(!std::filesystem::exists(server.Root() + "/" + name.toStdString()));
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
            return;
        }
        for (const QString& name : names)
            QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(server.Root() + "/" + name.toStdString()), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("https://e.jp/c.txt\n"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!door.uploading(), 20000);
        QCOMPARE(questions, 1);
        for (const QString& name : names)
            QCOMPARE(velmora::test::ReadFile(server.Root() + "/" + name.toStdString()), name.toStdString());
        QCOMPARE(ReadAccount("ssh").hostKey, server.HostKey().fingerprint);
        QVERIFY(!door.failureMark().shown());
        QVERIFY(door.toolTip().startsWith(QStringLiteral("1 ファイルをアップロードしました")));
    }
};

QTEST_MAIN(DoorTrustWaitTest)
#include "DoorTrustWaitTest.moc"

// Paste to publish on the door: what the clipboard holds goes to a real FTP server as a drop of it
// would, by the menu item and by Ctrl+V, and the file made for it is gone once the drop has ended.
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"
#include "support/FakeFtpServer.h"
#include "support/RealServers.h"
#include "support/TempDir.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"

#include "accounts/AccountStore.h"
#include "gui/door/AppSetup.h"
#include "gui/door/FailureMark.h"
#include "gui/door/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <memory>

#include <sys/stat.h>

using namespace velmora;

namespace {

// Puts an image, a text, a file list or nothing usable on the clipboard, pastes it into a real
// door and checks what arrives on the server, what the user is told and what is left on disk. Each
// test points XDG_RUNTIME_DIR at its own temporary folder, so PasteFolders sees only what that
// test's paste made. Account and clipboard are filled before the door is made, and the paste goes
// through the menu item or the keys. Further tests hold the upload open, by a certificate question
// or a stalled server, to see how long the pasted file lives.
void AddAccount(const std::string& host, const std::string& user, const std::string& password, bool secure = false)
{
    // The returned names are not needed; the call creates the account folder that WriteAccount
    // expects to find.
    ListAccountNames();
    ServerAccount account;
    account.name = "web";
    account.host = host;
    account.user = user;
    account.password = password;
    account.passive = true;
    account.dir = ".";
    account.url = "http://example.test/";
    account.secure = secure;
    WriteAccount(account);
}

// Red and green together give each pixel its own colour, so a shifted, mirrored or lossy copy does
// not compare equal. All channels stay within 0 to 255: the last pixel (63, 47) is (252, 235, 90).
QImage Picture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 4, y * 5, 200 - x - y));
    return image;
}

// The files on the server, by name.
QStringList Stored(const std::string& root)
{
    // Sorted by name, so the comparison with an expected list does not depend on the order in
    // which the files arrived.
    return QDir(QString::fromStdString(root)).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// What the paste folders left in the runtime folder.
QStringList PasteFolders(const std::string& runtime)
{
    // Hidden entries and plain files count too, so a leftover of either kind makes the list
    // non-empty.
    return QDir(QString::fromStdString(runtime))
        .entryList({QStringLiteral("velmora-paste-*")}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The text of the tooltip shown now; empty when none is.
QString ShownToolTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return static_cast<QLabel*>(w)->text();
    return {};
}

// The mask drops the file type and keeps the permission bits: a regular file's 0100600 becomes
// 0600. If stat fails, the zeroed struct gives 0, which matches neither mode expected below.
mode_t Mode(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Looks the item up by object name, so its visible text may change freely; gives nullptr when the
// menu has no such item.
QAction* PasteItem(TfrmMain& door)
{
    for (QAction* item : door.pop()->actions())
        if (item->objectName() == QLatin1String("mnuPaste"))
            return item;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The body runs anew for each row, so home, server, clipboard content and door
// are made afresh every time.
class DoorPasteTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(*qApp); }

    void pastedContentIsPublishedAsADrop_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<bool>("loginOk");
        QTest::newRow("image by the menu") << "image" << false << true;
        QTest::newRow("image by Ctrl+V") << "image" << true << true;
        QTest::newRow("text by Ctrl+V") << "text" << true << true;
        QTest::newRow("file list by the menu") << "files" << false << true;
        // The paste must clean up after a failure too, so one row never gets past the login.
        QTest::newRow("image, login refused") << "image" << false << false;
    }
    void pastedContentIsPublishedAsADrop()
    {
        QFETCH(QString, content);
        QFETCH(bool, byKeys);
        QFETCH(bool, loginOk);
        velmora::test::TestHome home;
        velmora::test::TempDir runtime;
        velmora::test::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path());
        velmora::test::PyftpdServer server;
        velmora::test::TempDir files;
        AddAccount(server.Host(), server.User(), loginOk ? server.Password() : "wrong password");

        // Not deleted here: the clipboard takes ownership in setMimeData.
        auto* mime = new QMimeData;
        QStringList expectedNames;
        if (content == QLatin1String("image")) {
            mime->setImageData(Picture());
        } else if (content == QLatin1String("text")) {
            mime->setText(QStringLiteral("貼り付けたメモ\n"));
        } else {
            velmora::test::WriteFile(files / "a.txt", "first");
            // A name with a space and non-ASCII letters checks that names survive the way to the
            // server, and 70000 bytes is more than 64 KiB, so the content does not fit one buffer
            // of that size.
            velmora::test::WriteFile(files / "写真 1.bin", velmora::test::PatternBytes(70000, 3));
            mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(files / "a.txt")),
                           QUrl::fromLocalFile(QString::fromStdString(files / "写真 1.bin"))});
            // In name order, as Stored() returns them.
            expectedNames = QStringList{QStringLiteral("a.txt"), QStringLiteral("写真 1.bin")};
        }
        QGuiApplication::clipboard()->setMimeData(mime);

        TfrmMain door;
        door.show();
        QVERIFY(QTest::qWaitForWindowExposed(&door));
        QSignalSpy finished(&door, &TfrmMain::uploadFinished);
        QAction* paste = PasteItem(door);
        QVERIFY(paste);
        QCOMPARE(paste->shortcut(), QKeySequence(QKeySequence::Paste));
        if (byKeys) {
            // A shortcut only fires in the active window, so keys sent before the activation has
            // gone through would be lost.
            door.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&door));
            QTest::keySequence(&door, QKeySequence::Paste);
        } else {
            paste->trigger();
        }
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toBool(), loginOk);
        // Checked without a retry: the folder must already be gone when wait() returns.
        QVERIFY(PasteFolders(runtime.path()).isEmpty()); // whatever the outcome
        if (!loginOk) {
            QVERIFY(door.failureMark().shown()); // as a failed drop
            QVERIFY(Stored(server.Root()).isEmpty());
            return;
        }

        const QStringList stored = Stored(server.Root());
        if (content == QLatin1String("files")) {
            QCOMPARE(stored, expectedNames);
            QCOMPARE(velmora::test::ReadFile(server.Root() + "/a.txt"), "first");
            QCOMPARE(velmora::test::ReadFile(server.Root() + "/写真 1.bin"), velmora::test::PatternBytes(70000, 3));
            // The user's own files stay where they were.
            QVERIFY(std::filesystem::exists(files / "a.txt"));
        } else {
            QCOMPARE(stored.size(), 1);
            const QString name = stored.first();
            const QString suffix = content == QLatin1String("image") ? QStringLiteral(".png") : QStringLiteral(".txt");
            // The backslash at the end of the first literal escapes the dot that begins the
            // suffix, giving "\.png$" or "\.txt$". The name must be "clip-", eight digits, a dash,
            // six digits and the suffix, with nothing before or after.
            QVERIFY2(QRegularExpression(QStringLiteral("^clip-\\d{8}-\\d{6}\\") + suffix + "$").match(name).hasMatch(),
                     qPrintable(name));
            const std::string bytes = velmora::test::ReadFile(server.Root() + "/" + name.toStdString());
            // PNG is lossless, so the decoded picture must equal the original pixel for pixel;
            // both sides are RGB32 because images of different formats do not compare equal. The
            // text must come back as UTF-8 with its final newline kept.
            if (content == QLatin1String("image"))
                QCOMPARE(
                    QImage::fromData(QByteArray::fromStdString(bytes), "PNG").convertToFormat(QImage::Format_RGB32),
                    Picture());
            else
                QCOMPARE(QString::fromStdString(bytes), QStringLiteral("貼り付けたメモ\n"));
            // The name is made during the paste, so the address to expect can only be built from
            // what the server holds.
            expectedNames = QStringList{name};
        }
        QStringList addresses;
        for (const QString& name : expectedNames)
            addresses << QStringLiteral("http://example.test/") + name;
        // The addresses have replaced the pasted content on the clipboard. Names stand in them
        // unencoded, space included, and every address ends with a newline, the last one too.
        QCOMPARE(QGuiApplication::clipboard()->text(), addresses.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QVERIFY(door.toolTip().startsWith(QStringLiteral("%1 ファイルをアップロードしました").arg(addresses.size())));
    }

    void nothingUsableSendsNothingAndSaysSo_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<QString>("said");
        const QString nothing =
            QStringLiteral("クリップボードに公開できるもの（ファイル、画像、テキスト）がありません");
        QTest::newRow("empty clipboard, by the menu") << QStringList() << false << nothing;
        QTest::newRow("empty clipboard, by Ctrl+V") << QStringList() << true << nothing;
        QTest::newRow("web address") << QStringList{"https://example.jp/x.png"} << false
                                     << "クリップボードのファイル一覧にローカルのファイルでないものがあります: "
                                        "https://example.jp/x.png";
    }
    void nothingUsableSendsNothingAndSaysSo()
    {
        QFETCH(QStringList, urls);
        QFETCH(bool, byKeys);
        QFETCH(QString, said);
        velmora::test::TestHome home;
        velmora::test::TempDir runtime;
        velmora::test::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path());
        velmora::test::PyftpdServer server;
        AddAccount(server.Host(), server.User(), server.Password());
        auto* mime = new QMimeData;
        QList<QUrl> list;
        for (const QString& url : urls)
            list << QUrl(url);
        // Without addresses the QMimeData carries no format at all, which stands for the empty
        // clipboard.
        if (!list.isEmpty())
            mime->setUrls(list);
        QGuiApplication::clipboard()->setMimeData(mime);

        TfrmMain door;
        door.show();
        QVERIFY(QTest::qWaitForWindowExposed(&door));
        QSignalSpy finished(&door, &TfrmMain::uploadFinished);
        if (byKeys) {
            door.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&door));
            QTest::keySequence(&door, QKeySequence::Paste); // pressed and released
        } else {
            PasteItem(door)->trigger();
        }
        // No waiting here: the message must be set by the time the trigger or key press returns.
        // The newline shows that it is a line of its own with further tooltip text below.
        QVERIFY2(door.toolTip().startsWith(said + QLatin1Char('\n')), qPrintable(door.toolTip()));
        // Shown at once, and still after the keys were let go.
        QTRY_COMPARE(ShownToolTip(), door.toolTip());
        QVERIFY(PasteFolders(runtime.path()).isEmpty());

        // Nothing was queued: a drop made afterwards is the first and only one to end.
        velmora::test::TempDir files;
        velmora::test::WriteFile(files / "later.txt", "later");
        door.dropsDrop({QString::fromStdString(files / "later.txt")});
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.count(), 1);
        QVERIFY(finished.at(0).at(0).toBool());
        QCOMPARE(Stored(server.Root()), QStringList{QStringLiteral("later.txt")});
    }

    void pastedFileWaitsForTheTrustQuestion_data()
    {
        QTest::addColumn<bool>("trust");
        QTest::newRow("trusted: sent again") << true;
        QTest::newRow("cancelled: not sent") << false;
    }
    void pastedFileWaitsForTheTrustQuestion()
    {
        // A self-signed server: the paste is refused, the question asked; the file made for it
        // must outlive the refusal, so that "trust" sends it, and go after either answer.
        QFETCH(bool, trust);
        velmora::test::TestCa ca;
        ca.TrustInThisProcess();
        // The process trusts the test CA, but the server is given the pair that is not covered by
        // it, so the secure connection leads to the question.
        velmora::test::PyftpdServer server(velmora::test::ServerTls{ca.UntrustedCert(), ca.UntrustedKey()});
        velmora::test::TestHome home;
        velmora::test::TempDir runtime;
        velmora::test::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path());
        // The last argument makes the account secure; without it no certificate would be looked at
        // and no question asked.
        AddAccount(server.Host(), server.User(), server.Password(), true);
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("after the question"));
        QGuiApplication::clipboard()->setMimeData(mime);

        TfrmMain door;
        QSignalSpy finished(&door, &TfrmMain::uploadFinished);
        velmora::test::ModalScript script;
        // Set up before the paste, because the dialog is modal and the test cannot act in sequence
        // while it is open. Alt+T answers "trust", Escape cancels.
        script.then(velmora::test::HasObjectName(QStringLiteral("TfrmCertificate")), [&](QWidget* w) {
            if (trust)
                QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
            else
                QTest::keyClick(w, Qt::Key_Escape);
        });
        PasteItem(door)->trigger();
        // The refusal ends the first upload in both rows. Trusting sends the same file again and
        // so gives a second signal; cancelling gives none.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), trust ? 2 : 1, 30000);
        // Fails if the dialog never came up, which the signal count alone would not tell in the
        // cancelled row.
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        if (trust) {
            QVERIFY2(finished.at(1).at(0).toBool(), qPrintable(finished.at(1).at(1).toString()));
            const QStringList stored = Stored(server.Root());
            QCOMPARE(stored.size(), 1);
            QCOMPARE(velmora::test::ReadFile(server.Root() + "/" + stored.first().toStdString()),
                     std::string("after the question"));
        } else {
            // Cancelling emits no uploadFinished to wait for, so the tooltip is polled instead.
            QTRY_VERIFY(door.toolTip().contains(QStringLiteral("確認がキャンセルされた")));
            QVERIFY(Stored(server.Root()).isEmpty());
        }
        // Retried, unlike after a plain paste: the folder outlives the first uploadFinished on
        // purpose and goes only once the question is settled.
        QTRY_VERIFY(PasteFolders(runtime.path()).isEmpty());
    }

    void pastedFileGoesWhenTheDoorClosesFirst()
    {
        // A server that stalls after the greeting keeps the paste's upload running.
        velmora::test::FakeFtpServer stalling;
        // The login never gets its answer, so the upload can neither succeed nor fail while the
        // test looks at the folder.
        stalling.On("USER", [](velmora::test::FakeSession& s, const std::string&) { s.Stall(); });
        stalling.Start();
        velmora::test::TestHome home;
        velmora::test::TempDir runtime;
        velmora::test::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path());
        AddAccount(stalling.Host(), "user", "password");
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("still being sent"));
        QGuiApplication::clipboard()->setMimeData(mime);

        // On the heap, so that the door can be destroyed in the middle of the test and the disk
        // checked afterwards.
        auto door = std::make_unique<TfrmMain>();
        door->show();
        QVERIFY(QTest::qWaitForWindowExposed(door.get()));
        PasteItem(*door)->trigger();
        // A recorded command proves that the upload has reached the server; before that the paste
        // folder might not be worth looking at.
        QTRY_VERIFY(!stalling.Commands().empty());

        // While it is sent, the file lies in a folder only the user can enter.
        const QStringList folders = PasteFolders(runtime.path());
        QCOMPARE(folders.size(), 1);
        // Joined without a separator, so runtime.path() has to end with a slash; otherwise the
        // path would not exist and Mode() would give 0.
        const QString folder = QString::fromStdString(runtime.path()) + folders.first();
        QCOMPARE(Mode(folder), mode_t(0700));
        QStringList pasted;
        // Searches below the folder as well, so the file is found however deep it lies, and a
        // second file anywhere in it would fail the count.
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            pasted << it.next();
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(Mode(pasted.first()), mode_t(0600));

        door->close();
        door.reset();
        // No retry: the folder must be gone when the destructor has returned, although the server
        // never answered.
        QVERIFY(!QFileInfo::exists(folder));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DoorPasteTest)
#include "DoorPasteTest.moc"

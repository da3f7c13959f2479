// What the clipboard holds decides what a paste publishes, and the files made for it live in an
// owner-only folder only as long as their drop.
#include "support/TempDir.h"

#include "gui/door/ClipboardContent.h"
#include "gui/door/PasteFolder.h"
#include "gui/door/PasteFromClipboard.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using namespace velmora;
using Kind = ClipboardContent::Kind;

Q_DECLARE_METATYPE(ClipboardContent::Kind)

namespace {

// A picture no encoder would guess: a gradient with a transparent corner.
QImage Picture()
{
    QImage image(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 6, y * 11, (x + y) * 4, x < 5 && y < 5 ? 0 : 255));
    return image;
}

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage Decoded(const QByteArray& png) { return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32); }

const QDateTime kNow(QDate(2026, 3, 7), QTime(9, 5, 1));

mode_t Mode(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

class ClipboardPasteTest : public QObject {
    Q_OBJECT
private slots:
    void theContentDecides_data()
    {
        // What the clipboard offers: URLs (text/uri-list), an image as a QImage, raw image/png
        // bytes, text. Then what is taken.
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QByteArray>("rawPng");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("named");

        const QStringList two{QStringLiteral("file:///home/u/a.txt"), QStringLiteral("file:///home/u/写真%201.png")};
        const QString png = QStringLiteral("clip-20260307-090501.png");
        const QString txt = QStringLiteral("clip-20260307-090501.txt");
        const QByteArray none;
        QTest::newRow("file list") << two << false << none << QString() << Kind::Files
                                   << QStringList{"/home/u/a.txt", "/home/u/写真 1.png"} << QString();
        QTest::newRow("file list before image and text")
            << two << true << none << QStringLiteral("/home/u/a.txt") << Kind::Files
            << QStringList{"/home/u/a.txt", "/home/u/写真 1.png"} << QString();
        QTest::newRow("web address") << QStringList{"https://example.jp/a.png"} << false << none
                                     << QStringLiteral("https://example.jp/a.png") << Kind::Refused << QStringList()
                                     << QStringLiteral("https://example.jp/a.png");
        QTest::newRow("one remote among files")
            << QStringList{"file:///home/u/a.txt", "sftp://me:secret@host/b.txt"} << false << none << QString()
            << Kind::Refused << QStringList() << QStringLiteral("sftp://me@host/b.txt");
        QTest::newRow("image") << QStringList() << true << none << QString() << Kind::Image << QStringList() << png;
        QTest::newRow("image before text")
            << QStringList() << true << none << QStringLiteral("caption") << Kind::Image << QStringList() << png;
        QTest::newRow("PNG bytes") << QStringList() << false << Png(Picture()) << QString() << Kind::Image
                                   << QStringList() << png;
        QTest::newRow("broken PNG bytes, then text")
            << QStringList() << false << QByteArray("\x89PNG\r\n\x1a\nxx") << QStringLiteral("fallback") << Kind::Text
            << QStringList() << txt;
        QTest::newRow("text") << QStringList() << false << none << QStringLiteral("日本語のメモ\nsecond line\n")
                              << Kind::Text << QStringList() << txt;
        QTest::newRow("empty text") << QStringList() << false << none << QString("") << Kind::Nothing << QStringList()
                                    << QString();
        QTest::newRow("nothing") << QStringList() << false << none << QString() << Kind::Nothing << QStringList()
                                 << QString();
    }
    void theContentDecides()
    {
        QFETCH(QStringList, urls);
        QFETCH(bool, image);
        QFETCH(QByteArray, rawPng);
        QFETCH(QString, text);
        QFETCH(Kind, kind);
        QFETCH(QStringList, files);
        QFETCH(QString, named);

        QMimeData mime;
        if (!urls.isEmpty()) {
            QList<QUrl> list;
            for (const QString& url : urls)
                list << QUrl(url);
            mime.setUrls(list);
        }
        if (!text.isNull())
            mime.setText(text);
        if (image)
            mime.setImageData(Picture());
        if (!rawPng.isEmpty())
            mime.setData(QStringLiteral("image/png"), rawPng);

        const ClipboardContent content = ReadClipboardContent(&mime, kNow);
        QCOMPARE(content.kind, kind);
        QCOMPARE(content.files, files);
        switch (kind) {
        case Kind::Image:
            QCOMPARE(content.fileName, named);
            // Offered PNG bytes are kept as they are; any other image is the same pixels as PNG.
            if (!rawPng.isEmpty())
                QCOMPARE(content.bytes, rawPng);
            QCOMPARE(Decoded(content.bytes), Picture());
            break;
        case Kind::Text:
            QCOMPARE(content.fileName, named);
            QCOMPARE(content.bytes, mime.text().toUtf8());
            break;
        case Kind::Refused:
            // The entry is named, a password in it is not.
            QVERIFY2(content.message.contains(named), qPrintable(content.message));
            QVERIFY(!content.message.contains(QStringLiteral("secret")));
            break;
        case Kind::Nothing:
            QCOMPARE(content.message,
                     QStringLiteral("クリップボードに公開できるもの（ファイル、画像、テキスト）がありません"));
            break;
        case Kind::Files:
            QVERIFY(content.bytes.isEmpty());
            break;
        }
        if (kind == Kind::Files || kind == Kind::Image || kind == Kind::Text)
            QVERIFY(content.message.isEmpty());
    }

    void noClipboardAtAllIsNothing() { QCOMPARE(ReadClipboardContent(nullptr, kNow).kind, Kind::Nothing); }

    void namesFollowTheLocalClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name");
        QTest::newRow("morning png") << kNow << ".png"
                                     << "clip-20260307-090501.png";
        QTest::newRow("year's last second txt") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << ".txt"
                                                << "clip-20261231-235959.txt";
    }
    void namesFollowTheLocalClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        QCOMPARE(ClipFileName(now, suffix), name);
    }

    void pastedFilesLiveOwnerOnlyUntilTheirDropEnds()
    {
        test::TempDir base;
        QString folder;
        {
            PasteFolder pasted(QString::fromStdString(base.path()));
            QVERIFY(pasted.path().isEmpty());
            const QString first = pasted.Write(QStringLiteral("clip-1.png"), "one");
            const QString second = pasted.Write(QStringLiteral("clip-1.png"), "two"); // same second
            folder = pasted.path();
            QVERIFY(folder.startsWith(QString::fromStdString(base.path())));
            QCOMPARE(Mode(folder), mode_t(0700));
            QCOMPARE(Mode(first), mode_t(0600));
            QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("clip-1.png"));
            QVERIFY(first != second);
            QCOMPARE(QString::fromStdString(test::ReadFile(first.toStdString())), QStringLiteral("one"));
            QCOMPARE(QString::fromStdString(test::ReadFile(second.toStdString())), QStringLiteral("two"));

            // The user's own file in the same drop is never touched.
            const std::string own = base / "own.txt";
            test::WriteFile(own, "mine");
            pasted.Release(std::vector<std::string>{first.toStdString(), own});
            QVERIFY(!QFile::exists(first));
            QVERIFY(QFile::exists(second));
            QVERIFY(QFile::exists(QString::fromStdString(own)));
            QCOMPARE(pasted.path(), folder);

            // The last one gone, the folder goes with it; a later paste gets a new one.
            pasted.Release(QStringList{second});
            QVERIFY(!QFileInfo::exists(folder));
            QVERIFY(pasted.path().isEmpty());
            pasted.Write(QStringLiteral("clip-2.txt"), "later");
            folder = pasted.path();
            QVERIFY(QFileInfo::exists(folder));
        }
        // The door closing first takes what is left.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void aFolderThatCannotBeMadeIsNamed()
    {
        test::TempDir base;
        const QString missing = QString::fromStdString(base / "no/such/folder");
        PasteFolder pasted(missing);
        try {
            pasted.Write(QStringLiteral("clip.txt"), "x");
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(missing), e.what());
        }
        QVERIFY(pasted.path().isEmpty());
    }

    void aPasteBecomesTheFilesOfADrop_data()
    {
        QTest::addColumn<bool>("asText");
        QTest::newRow("text") << true;
        QTest::newRow("image") << false;
    }
    void aPasteBecomesTheFilesOfADrop()
    {
        QFETCH(bool, asText);
        test::TempDir base;
        PasteFolder folder(QString::fromStdString(base.path()));
        QMimeData mime;
        if (asText)
            mime.setText(QStringLiteral("メモ"));
        else
            mime.setImageData(Picture());
        const PastedFiles pasted = PasteFromClipboard(&mime, folder, kNow);
        QVERIFY(pasted.message.isEmpty());
        QCOMPARE(pasted.names.size(), 1);
        QCOMPARE(QFileInfo(pasted.names[0]).fileName(),
                 asText ? QStringLiteral("clip-20260307-090501.txt") : QStringLiteral("clip-20260307-090501.png"));
        QVERIFY(pasted.names[0].startsWith(folder.path() + QLatin1Char('/')));
        QFile file(pasted.names[0]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (asText)
            QCOMPARE(bytes, QStringLiteral("メモ").toUtf8());
        else
            QCOMPARE(Decoded(bytes), Picture());

        QMimeData empty;
        const PastedFiles nothing = PasteFromClipboard(&empty, folder, kNow);
        QVERIFY(nothing.names.isEmpty());
        QVERIFY(!nothing.message.isEmpty());
    }
};

QTEST_MAIN(ClipboardPasteTest)
#include "ClipboardPasteTest.moc"

/*
 * Turns the clipboard's data into one thing to publish, trying files, then an image, then text,
 * and stopping at the first that yields something. A file list decides the matter alone, even when
 * it is refused. An image that cannot be decoded or encoded counts as absent, so text gets its
 * turn.
 */
#include "gui/door/ClipboardContent.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QUrl>

namespace velmora {

namespace {

const QString kPngType = QStringLiteral("image/png");

// The offered PNG bytes, when they are a whole PNG picture; else empty.
QByteArray OfferedPng(const QMimeData& mime)
{
    if (!mime.hasFormat(kPngType))
        return {};
    QByteArray bytes = mime.data(kPngType);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "png");
    // Holds the reader to the PNG format named above, so other picture data offered under this
    // type fails to decode and gives an empty result.
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (bytes.isEmpty() || !reader.read(&image) || image.isNull())
        return {};
    return bytes;
}

QByteArray EncodedPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return bytes;
}

ClipboardContent Nothing()
{
    ClipboardContent content;
    content.message = QStringLiteral("クリップボードに公開できるもの（ファイル、画像、テキスト）がありません");
    return content;
}

} // namespace

QString ClipFileName(const QDateTime& now, const QString& suffix)
{
    // MM is the month and mm the minutes: 7 March 2024, 09:05:30 with ".png" gives
    // clip-20240307-090530.png. The suffix brings its own dot.
    return QStringLiteral("clip-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + suffix;
}

ClipboardContent ReadClipboardContent(const QMimeData* mime, const QDateTime& now)
{
    if (!mime)
        return Nothing();
    ClipboardContent content;
    const QList<QUrl> urls = mime->hasUrls() ? mime->urls() : QList<QUrl>();
    if (!urls.isEmpty()) {
        for (const QUrl& url : urls) {
            if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
                // Shown without a password the address may carry.
                content.kind = ClipboardContent::Kind::Refused;
                content.message =
                    QStringLiteral("クリップボードのファイル一覧にローカルのファイルでないものがあります: %1")
                        .arg(url.toDisplayString());
                // Drops the local paths gathered before the bad entry, so a refusal carries no
                // partial list.
                content.files.clear();
                return content;
            }
            content.files << url.toLocalFile();
        }
        content.kind = ClipboardContent::Kind::Files;
        return content;
    }
    QByteArray png = OfferedPng(*mime);
    // Also reached when PNG was offered but did not decode; another image form on the clipboard
    // may still serve.
    if (png.isEmpty() && mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (!image.isNull())
            png = EncodedPng(image);
    }
    if (!png.isEmpty()) {
        content.kind = ClipboardContent::Kind::Image;
        content.bytes = png;
        content.fileName = ClipFileName(now, QStringLiteral(".png"));
        return content;
    }
    // Only zero-length text is passed over; text of nothing but spaces is published as it stands.
    if (mime->hasText() && !mime->text().isEmpty()) {
        content.kind = ClipboardContent::Kind::Text;
        content.bytes = mime->text().toUtf8();
        content.fileName = ClipFileName(now, QStringLiteral(".txt"));
        return content;
    }
    return Nothing();
}

} // namespace velmora

/*
 * Finds the sound for a finished upload and hands its URL to a sound output that is loaded on
 * first use. An account's own ding goes through Playable, which keeps one temporary copy with
 * silence appended and reuses it while the source is unchanged; the built-in chime skips that
 * step.
 */
#include "gui/door/CompletionSound.h"

#include "app/upload/DoorTexts.h"
#include "gui/door/SoundOutput.h"
#include "gui/door/WavPadding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <string>

namespace velmora {

namespace {
constexpr int kTailMs = 300;
constexpr qint64 kLargestDing = 64 << 20;
} // namespace

CompletionSound::CompletionSound(QObject* parent) : QObject(parent) {}

CompletionSound::~CompletionSound() = default;

QString CompletionSound::FindDing(const QString& accountDir)
{
    const std::string ding = velmora::FindDing(QFile::encodeName(accountDir).toStdString());
    return ding.empty() ? QString() : QFile::decodeName(QByteArray::fromStdString(ding));
}

QUrl CompletionSound::Play(const QString& accountDir)
{
    const QString ding = FindDing(accountDir);
    const QUrl requested = ding.isEmpty() ? QUrl(QStringLiteral("qrc:/velmora/chime.wav")) : QUrl::fromLocalFile(ding);
    const QUrl source = ding.isEmpty() ? requested : Playable(ding);
    // Loaded on first use: the audio libraries and device are looked for only when there is
    // something to play, never while the door starts.
    if (!m_output)
        m_output = LoadSoundOutput();
    m_output->Play(source);
    return requested;
}

QUrl CompletionSound::Playable(const QString& ding)
{
    const QFileInfo info(ding);
    // Path, modification time and size must all match, so a ding replaced under the same name is
    // padded afresh.
    if (m_padded && m_paddedFrom == ding && m_paddedStamp == info.lastModified() && m_paddedSize == info.size())
        return QUrl::fromLocalFile(m_padded->fileName());
    QFile file(ding);
    // Exactly 64 MiB is still padded; one byte more and the file is played directly, without being
    // read into memory.
    if (info.size() > kLargestDing || !file.open(QIODevice::ReadOnly))
        return QUrl::fromLocalFile(ding);
    const QByteArray padded = PadWavWithSilence(file.readAll(), kTailMs);
    auto copy = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/velmora-ding-XXXXXX.wav"));
    if (padded.isEmpty() || !copy->open() || copy->write(padded) != padded.size() || !copy->flush())
        return QUrl::fromLocalFile(ding); // played as it is, tail and all
    copy->close();
    // Reached only after a complete write, so a failure keeps the earlier copy with its matching
    // key. The assignment deletes the previous temporary file.
    m_padded = std::move(copy);
    m_paddedFrom = ding;
    m_paddedStamp = info.lastModified();
    m_paddedSize = info.size();
    return QUrl::fromLocalFile(m_padded->fileName());
}

} // namespace velmora

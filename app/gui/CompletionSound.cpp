#include "app/gui/CompletionSound.h"

#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>

namespace velmora {

CompletionSound::CompletionSound(QObject* parent) : QObject(parent) {}

QString CompletionSound::FindDing(const QString& accountDir)
{
    const QString name = QStringLiteral("ding.wav");
    const QDir dir(accountDir);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // Account folders often come from systems whose file names ignore letter case.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

QUrl CompletionSound::Play(const QString& accountDir)
{
    const QString ding = FindDing(accountDir);
    const QUrl source = ding.isEmpty() ? QUrl(QStringLiteral("qrc:/velmora/chime.wav"))
                                       : QUrl::fromLocalFile(ding);
    // Created on first use: an audio device is looked for only when there is something to play.
    if (!m_effect)
        m_effect = new QSoundEffect(this);
    if (m_effect->source() != source)
        m_effect->setSource(source);
    else
        m_effect->stop();
    m_effect->play();
    return source;
}

} // namespace velmora

#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QTemporaryFile;

namespace velmora {

class SoundOutput;

// The sound that ends a successful upload: "ding.wav" from the account folder, or a chime built
// into the program when the folder has none. Playing never waits for the sound. Throws Error
// when the sound module cannot be loaded.
class CompletionSound : public QObject {
    Q_OBJECT
public:
    explicit CompletionSound(QObject* parent = nullptr);
    ~CompletionSound() override;

    // The account folder's "ding.wav" (any letter case), or an empty text when there is none.
    static QString FindDing(const QString& accountDir);

    // Starts the sound and returns the file it stands for (the account's ding.wav, or the chime).
    QUrl Play(const QString& accountDir);

private:
    QUrl Playable(const QString& ding);

    std::unique_ptr<SoundOutput> m_output;
    // The last "ding.wav" with silence added, and what it was made from.
    std::unique_ptr<QTemporaryFile> m_padded;
    QString m_paddedFrom;
    QDateTime m_paddedStamp;
    qint64 m_paddedSize = -1;
};

} // namespace velmora

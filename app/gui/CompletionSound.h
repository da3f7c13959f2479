#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QSoundEffect;

namespace velmora {

// The sound that ends a successful upload: "ding.wav" from the account folder, or a chime built
// into the program when the folder has none. Playing never waits for the sound.
class CompletionSound : public QObject {
    Q_OBJECT
public:
    explicit CompletionSound(QObject* parent = nullptr);

    // The account folder's "ding.wav" (any letter case), or an empty text when there is none.
    static QString FindDing(const QString& accountDir);

    // Starts the sound and returns what it plays.
    QUrl Play(const QString& accountDir);

private:
    QSoundEffect* m_effect = nullptr;
};

} // namespace velmora

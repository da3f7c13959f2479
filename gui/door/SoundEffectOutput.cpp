// The sound module: SoundOutput over QSoundEffect. Built as its own shared module so that Qt
// Multimedia and the audio libraries are loaded only when the first sound plays.
#include "gui/door/SoundOutput.h"

#include <QSoundEffect>

namespace velmora {

namespace {

class SoundEffectOutput final : public SoundOutput {
public:
    void Play(const QUrl& source) override
    {
        if (m_effect.source() != source)
            m_effect.setSource(source);
        else
            m_effect.stop();
        m_effect.play();
    }

private:
    QSoundEffect m_effect;
};

} // namespace

} // namespace velmora

extern "C" Q_DECL_EXPORT velmora::SoundOutput* velmora_make_sound_output() { return new velmora::SoundEffectOutput; }

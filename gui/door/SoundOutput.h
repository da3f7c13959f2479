#pragma once

#include <QUrl>

#include <memory>

namespace velmora {

// Plays one sound file at a time without waiting for it. The implementation with Qt Multimedia
// lives in the module "velmora-sound", loaded on first use so the door starts without the audio
// libraries.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts source from its beginning, ending what was playing.
    virtual void Play(const QUrl& source) = 0;
};

// Loads the sound module from the program's folder, else from "../lib/velmora/modules/" beside it (an
// installed copy), and makes its output. Throws Error naming
// the module when it cannot be loaded.
std::unique_ptr<SoundOutput> LoadSoundOutput();

} // namespace velmora

// The one function the module exports.
extern "C" velmora::SoundOutput* velmora_make_sound_output();

#pragma once

#include <QByteArray>

namespace velmora {

// A copy of a PCM WAV file with `milliseconds` of silence added after its samples, or an empty
// array when the bytes are not a PCM WAV file this can extend. Qt's sound effect drops the last
// fraction of a second of a clip; the silence is what it drops.
QByteArray PadWavWithSilence(const QByteArray& wav, int milliseconds);

} // namespace velmora

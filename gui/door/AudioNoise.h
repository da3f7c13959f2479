#pragma once

namespace velmora {

// Keeps the audio library's complaints off the terminal: without a sound server the completion
// sound is simply not heard, which is no error of ours. Everything else Qt says still gets through.
void QuietAudioLibrary();

} // namespace velmora

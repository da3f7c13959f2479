#pragma once

#include <string>

namespace velmora::win32 {

// The sound that ends a successful upload: the account folder's "ding.wav", or the chime built
// into the program when the folder has none. Never waits for the sound. Returns what was played:
// the file's full path, or "chime".
std::string PlayCompletionSound(const std::string& accountDir);

} // namespace velmora::win32

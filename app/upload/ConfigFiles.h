#pragma once

#include "platform/FileSystem.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// What the running door keeps an eye on to follow changes made elsewhere (the command line,
// another program): the configuration folder (settings.ini and Server/ appearing or being
// replaced), the account folder (accounts added, removed or replaced by rename), the settings
// file and every account file (changed in place). Paths that do not exist yet are left out; a
// folder that cannot be listed gives what could be found.
std::vector<std::string> ConfigFilesToWatch();

// Those paths as they are now, each with its size and time of last change: a door that is not
// told of changes compares two of these to learn that something changed.
using ConfigFilesState = std::vector<std::pair<std::string, std::optional<FileStamp>>>;
ConfigFilesState ConfigFilesNow();

} // namespace velmora

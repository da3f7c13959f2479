#pragma once

#include <string>
#include <vector>

namespace velmora {

// What the running door keeps an eye on to follow changes made elsewhere (the command line,
// another program): the configuration folder (settings.ini and Server/ appearing or being
// replaced), the account folder (accounts added, removed or replaced by rename), the settings
// file and every account file (changed in place). Paths that do not exist yet are left out; a
// folder that cannot be listed gives what could be found.
std::vector<std::string> ConfigFilesToWatch();

} // namespace velmora

#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora {

// "velmora upload [--account NAME] FILE...": activates the account as the door does at start
// (the named one, else the remembered "CurrentServer", else the first listed), uploads the files
// in one drop, prints one address per stored file on `out`, and a progress bar on `err` when
// `progressBar` is set. Returns the exit code: 0 on success, 1 when the upload failed (files
// already stored stay stored), 2 for a usage error. Writes no settings.
int RunUploadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressBar);

std::string UploadUsageText();

} // namespace velmora

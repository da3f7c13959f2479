#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora {

// "velmora upload [--account NAME] FILE...": activates the account as the door does at start
// (the named one, else the remembered "CurrentServer", else the first listed), uploads the files
// in one drop, prints one address per stored file on `out`, and a progress bar on `err` when
// `progressBar` is set. An argument that is no file (missing, a folder) is named on `err` and the
// others are uploaded. Returns the exit code: 0 on success, 1 when the upload failed (files
// already stored stay stored) or an argument was no file, 2 for a usage error. Writes no settings.
// "velmora upload --name NAME -" stores what `in` gives (a pipe, never a terminal) as one file
// named NAME (through the account's name pattern). The form without `in` reads the process's
// standard input.
int RunUploadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressBar);
int RunUploadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressBar,
                     std::istream& in, bool inIsTerminal);

std::string UploadUsageText();

} // namespace velmora

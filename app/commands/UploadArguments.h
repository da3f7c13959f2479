#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora {

// The file arguments of `velmora upload` that name a regular file, in their order. Each other
// argument (a missing name, a folder, a FIFO or device) is named on `err`, one line each, and
// makes `allFiles` false; the files that exist are uploaded all the same.
std::vector<std::string> FilesToUpload(const std::vector<std::string>& arguments, std::ostream& err, bool& allFiles);

} // namespace velmora

#pragma once

#include <string>
#include <vector>

namespace velmora {

// A drop stores each file under its own name in one folder, so two files of one drop with the
// same own name would end as one on the server, with two addresses for it. The first of them is
// kept; the later ones are taken out of the drop (into `repeated`, in order). Only regular files
// count: the folders and missing names that an upload skips take no name.
std::vector<std::string> WithoutRepeatedNames(const std::vector<std::string>& paths,
                                              std::vector<std::string>& repeated);

// The message naming the files taken out.
std::string RepeatedNamesMessage(const std::vector<std::string>& repeated);

} // namespace velmora

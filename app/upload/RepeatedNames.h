#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmora {

// A dropped name and the name the upload stores it under (empty for what an upload skips:
// folders and missing names).
struct DroppedFile {
    std::string path;
    std::string storedName;
};

// The names a drop's files are stored under, each through `nameOf` (the account's name pattern;
// every file its own expansion). Only regular files are named.
std::vector<DroppedFile> NamedFiles(const std::vector<std::string>& paths,
                                    const std::function<std::string(const std::string& path)>& nameOf);

// A drop stores its files in one folder, so two files of one drop stored under the same name
// would end as one on the server, with two addresses for it. The first of them is kept; the
// later ones are taken out of the drop (into `repeated`, in order). Only named files count.
std::vector<DroppedFile> WithoutRepeatedNames(const std::vector<DroppedFile>& files,
                                              std::vector<DroppedFile>& repeated);

// The message naming the files taken out (and the name they would have had where it is not
// their own).
std::string RepeatedNamesMessage(const std::vector<DroppedFile>& repeated);

} // namespace velmora

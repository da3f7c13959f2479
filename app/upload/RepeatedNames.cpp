/*
 * Splits a drop into files to send and files whose stored name is already taken, then words the
 * message about the latter. NamedFiles comes first, since WithoutRepeatedNames compares the names
 * it filled in.
 */
#include "app/upload/RepeatedNames.h"

#include "platform/FileSystem.h"

#include <set>

namespace velmora {

std::vector<DroppedFile> NamedFiles(const std::vector<std::string>& paths,
                                    const std::function<std::string(const std::string& path)>& nameOf)
{
    std::vector<DroppedFile> files;
    for (const std::string& path : paths)
        files.push_back(DroppedFile{path, IsPlainFile(path) ? nameOf(path) : std::string()});
    return files;
}

std::vector<DroppedFile> WithoutRepeatedNames(const std::vector<DroppedFile>& files, std::vector<DroppedFile>& repeated)
{
    std::vector<DroppedFile> kept;
    std::set<std::string> names;
    for (const DroppedFile& file : files) {
        // insert reports false for a name already in the set: of /a/x.txt and /b/x.txt, both
        // stored as x.txt, the second goes to repeated. Empty names skip the set, so two folders
        // are both kept.
        if (!file.storedName.empty() && !names.insert(file.storedName).second)
            repeated.push_back(file);
        else
            kept.push_back(file);
    }
    return kept;
}

std::string RepeatedNamesMessage(const std::vector<DroppedFile>& repeated)
{
    std::string list;
    for (const DroppedFile& file : repeated) {
        list += (list.empty() ? "" : "、") + file.path;
        if (file.storedName != OwnName(file.path))
            list += " (" + file.storedName + ")";
    }
    return "同じ名前のファイルが先にあるため送りませんでした: " + list;
}

} // namespace velmora

#include "app/upload/RepeatedNames.h"

#include "platform/FileSystem.h"

#include <set>

namespace velmora {

std::vector<std::string> WithoutRepeatedNames(const std::vector<std::string>& paths, std::vector<std::string>& repeated)
{
    std::vector<std::string> kept;
    std::set<std::string> names;
    for (const std::string& path : paths) {
        if (IsPlainFile(path) && !names.insert(OwnName(path)).second)
            repeated.push_back(path);
        else
            kept.push_back(path);
    }
    return kept;
}

std::string RepeatedNamesMessage(const std::vector<std::string>& repeated)
{
    std::string list;
    for (const std::string& path : repeated)
        list += (list.empty() ? "" : "、") + path;
    return "同じ名前のファイルが先にあるため送りませんでした: " + list;
}

} // namespace velmora

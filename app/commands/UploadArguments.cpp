/*
 * Sorts the upload arguments into regular files, which are returned, and everything else, which is
 * reported on err while the loop goes on.
 */
#include "app/commands/UploadArguments.h"

#include "app/commands/Options.h"
#include "platform/FileSystem.h"

#include <ostream>

namespace velmora {

std::vector<std::string> FilesToUpload(const std::vector<std::string>& arguments, std::ostream& err, bool& allFiles)
{
    allFiles = true;
    std::vector<std::string> files;
    for (const std::string& path : arguments) {
        if (IsPlainFile(path)) {
            files.push_back(path);
            continue;
        }
        allFiles = false;
        // The order matters: the last message is left for paths that exist but are neither file
        // nor folder.
        if (!Exists(path))
            err << kMessagePrefix << path << " が見つかりません\n";
        else if (IsFolder(path))
            err << kMessagePrefix << path << " はフォルダーのためアップロードしません\n";
        else
            err << kMessagePrefix << path << " は通常のファイルではないためアップロードしません\n";
    }
    return files;
}

} // namespace velmora

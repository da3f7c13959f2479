// Windows has no door program yet: the command line says so instead of failing obscurely.
#include "app/StartDoor.h"

#include <iostream>

namespace velmora {

int StartDoor(const std::vector<std::string>& /*args*/, int /*lockFd*/)
{
    std::cerr << "velmora: Windows 版にはドアがまだありません。ファイルは "
                 "\"velmora upload ファイル...\" でアップロードできます\n";
    return 2;
}

} // namespace velmora

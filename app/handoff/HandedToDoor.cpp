#include "app/handoff/HandedToDoor.h"

namespace velmora {

std::string HandedToDoorText(std::size_t files)
{
    if (files == 0)
        return {};
    return "velmora: " + std::to_string(files) + " 個のファイルをドアに渡しました\n";
}

} // namespace velmora

#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// The line `velmora FILE...` writes on standard error once the running door took the files, so a
// caller on a terminal knows they went somewhere: "velmora: 2 個のファイルをドアに渡しました\n".
// Empty for none: `velmora` alone only found the door running, which needs no word.
std::string HandedToDoorText(std::size_t files);

} // namespace velmora

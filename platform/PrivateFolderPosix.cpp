#include "platform/PrivateFolder.h"

#include "platform/Error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdlib.h>

namespace velmora {

PrivateFolder::PrivateFolder()
{
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "velmora-XXXXXX").string();
    // mkdtemp makes the folder 0700 and never reuses one that exists.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw Error("一時フォルダー " + pattern + " を作れません: " + std::strerror(errno));
    m_path = pattern + "/";
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace velmora

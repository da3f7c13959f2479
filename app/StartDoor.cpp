#include "app/StartDoor.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace velmora {

int StartDoor(char** argv)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::cerr << "velmora: ドアを起動できません: プログラムのフォルダーがわかりません "
                     "(/proc/self/exe: "
                  << ec.message() << ")\n";
        return 1;
    }
    const std::string door = (self.parent_path() / "velmora-door").string();
    std::vector<char*> args;
    args.push_back(const_cast<char*>(door.c_str()));
    for (char** arg = argv + 1; *arg != nullptr; ++arg)
        args.push_back(*arg);
    args.push_back(nullptr);
    ::execv(door.c_str(), args.data());
    const int error = errno;
    std::cerr << "velmora: ドアのプログラム " << door << " を起動できません: " << std::strerror(error)
              << "\n";
    return 1;
}

} // namespace velmora

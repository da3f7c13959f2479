/*
 * Replaces the running process with the door program that lies beside its own executable.
 * Arguments go through argv, the number of a held lock through the environment. A successful execv
 * does not return, so what follows it is the failure path.
 */
#include "app/StartDoor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace velmora {

int StartDoor(const std::vector<std::string>& args, int lockFd)
{
    std::error_code ec;
    // The link gives the real executable even when it was started through PATH: /usr/bin/velmora
    // leads to /usr/bin/velmora-door.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::cerr << "velmora: ドアを起動できません: プログラムのフォルダーがわかりません "
                     "(/proc/self/exe: "
                  << ec.message() << ")\n";
        return 1;
    }
    const std::string door = (self.parent_path() / "velmora-door").string();
    // execv wants char* but does not write to the strings. The pointers borrow from door and args,
    // which live until the call.
    std::vector<char*> doorArgs;
    doorArgs.push_back(const_cast<char*>(door.c_str()));
    for (const std::string& arg : args)
        doorArgs.push_back(const_cast<char*>(arg.c_str()));
    doorArgs.push_back(nullptr);
    // Unsetting matters too: a value inherited from the caller would name a descriptor that is not
    // this lock.
    if (lockFd >= 0)
        ::setenv("VELMORA_DOOR_LOCK_FD", std::to_string(lockFd).c_str(), 1);
    else
        ::unsetenv("VELMORA_DOOR_LOCK_FD");
    ::execv(door.c_str(), doorArgs.data());
    // Saved at once, since the output below may change errno.
    const int error = errno;
    std::cerr << "velmora: ドアのプログラム " << door << " を起動できません: " << std::strerror(error) << "\n";
    return 1;
}

} // namespace velmora

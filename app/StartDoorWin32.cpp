// Windows: the door is a program of its own beside this one, started with the files; this process
// then ends (there is no exec to become it).
#include "app/StartDoor.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/ProgramDir.h"
#include "platform/QuoteWindowsArgument.h"
#include "platform/WideText.h"

#include <algorithm>
#include <iostream>
#include <windows.h>

namespace velmora {

int StartDoor(const std::vector<std::string>& args, int /*lockFd*/)
{
    std::string door;
    try {
        door = ExecutableDir() + "velmora-door.exe";
    } catch (const Error& e) {
        std::cerr << "velmora: " << e.what() << "\n";
        return 1;
    }
    std::replace(door.begin(), door.end(), '/', '\\');
    if (!Exists(door)) {
        std::cerr << "velmora: ドアのプログラム " << door
                  << " がありません。ファイルは \"velmora upload ファイル...\" でアップロードできます\n";
        return 2;
    }
    std::string commandLine = QuoteWindowsArgument(door);
    for (const std::string& arg : args)
        commandLine += " " + QuoteWindowsArgument(arg);
    std::wstring wideLine = Utf8ToWide(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Nothing inherited: the door outlives this process and its console.
    if (!::CreateProcessW(Utf8ToWide(door).c_str(), wideLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        std::cerr << "velmora: " << door << " を起動できません: " << SystemErrorText(::GetLastError()) << "\n";
        return 1;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 0;
}

} // namespace velmora

/*
 * Splits the wide command line and converts each piece to UTF-8; argc and argv serve only when the
 * split fails.
 */
#include "platform/Arguments.h"

#include "platform/WideText.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace velmora {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    // One allocation holds both the array and its strings, so a single LocalFree releases them.
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(WideToUtf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

} // namespace velmora

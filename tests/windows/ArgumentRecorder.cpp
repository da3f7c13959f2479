// A stand-in for velmora-door.exe: writes the arguments it was started with, as the system's parser
// gives them, to the file $VELMORA_RECORDED_ARGS (UTF-8, one per line after a line with their
// count), then ends. The file appears whole: written beside and renamed.
#include <cstdio>
#include <string>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace {

std::string Utf8(const wchar_t* wide)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace

int main()
{
    wchar_t target[MAX_PATH];
    if (::GetEnvironmentVariableW(L"VELMORA_RECORDED_ARGS", target, MAX_PATH) == 0)
        return 3;
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr)
        return 4;
    std::string text = std::to_string(count - 1) + "\n";
    for (int i = 1; i < count; ++i)
        text += Utf8(args[i]) + "\n";
    const std::wstring partial = std::wstring(target) + L".part";
    FILE* file = ::_wfopen(partial.c_str(), L"wb");
    if (file == nullptr)
        return 5;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return ::MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 6;
}

#include "win32/door/DoorSound.h"

#include "app/upload/DoorTexts.h"
#include "platform/WideText.h"
#include "win32/door/DoorResources.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>

namespace velmora::win32 {

namespace {

// The one way a test learns which sound was asked for: a recording of the audio device misses
// the first part of a sound under Wine. Set only by tests.
void NoteForTests(const std::string& played)
{
    const char* log = std::getenv("VELMORA_SOUND_LOG");
    if (!log || !*log)
        return;
    if (FILE* file = _wfopen(Utf8ToWide(log).c_str(), L"ab")) {
        std::fprintf(file, "%s\n", played.c_str());
        std::fclose(file);
    }
}

} // namespace

std::string PlayCompletionSound(const std::string& accountDir)
{
    const std::string ding = FindDing(accountDir);
    if (!ding.empty()) {
        NoteForTests(ding);
        ::PlaySoundW(Utf8ToWide(ding).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
        return ding;
    }
    NoteForTests("chime");
    ::PlaySoundW(MAKEINTRESOURCEW(IDR_CHIME), ::GetModuleHandleW(nullptr), SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
    return "chime";
}

} // namespace velmora::win32

/*
 * Treats a standard handle as a terminal when GetConsoleMode accepts it, sets console code pages
 * and binary stdin, and hides typing by switching off console echo until HiddenInput is destroyed.
 */
#include "platform/Terminal.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace velmora {
namespace {

bool IsConsole(DWORD which)
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

} // namespace

bool StdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

void UseUtf8Console()
{
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
}

void UseBinaryStdin() { _setmode(_fileno(stdin), _O_BINARY); }

HiddenInput::HiddenInput()
{
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // Fails for a pipe or file, leaving m_changed false so the destructor changes nothing.
    if (!::GetConsoleMode(input, &mode))
        return;
    m_oldFlags = mode;
    m_changed = ::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

HiddenInput::~HiddenInput()
{
    if (m_changed)
        ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), m_oldFlags);
}

} // namespace velmora

/*
 * Answers terminal questions with isatty and hides typing by clearing ECHO in the termios flags;
 * the two Use functions have nothing to do here.
 */
#include "platform/Terminal.h"

#include <termios.h>
#include <unistd.h>

namespace velmora {

void UseBinaryStdin() {}

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void UseUtf8Console() {}

HiddenInput::HiddenInput()
{
    termios mode{};
    if (::tcgetattr(STDIN_FILENO, &mode) != 0)
        return;
    m_oldFlags = mode.c_lflag;
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also drops input typed but not yet read; if the call fails, the destructor
    // restores nothing.
    m_changed = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode) == 0;
}

HiddenInput::~HiddenInput()
{
    termios mode{};
    if (!m_changed || ::tcgetattr(STDIN_FILENO, &mode) != 0)
        return;
    mode.c_lflag = static_cast<tcflag_t>(m_oldFlags);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode);
}

} // namespace velmora

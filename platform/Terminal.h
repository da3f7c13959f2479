#pragma once

namespace velmora {

// True when standard input is a terminal (a person typing), not a pipe or a file.
bool StdinIsTerminal();

// True when standard error is a terminal: progress is drawn there only for a person watching.
bool StderrIsTerminal();

// Has the console read and show UTF-8, the program's own text (Windows: code page 65001; elsewhere
// the terminal already does).
void UseUtf8Console();

// Has standard input give its bytes as they are (Windows would turn CR LF into LF and stop at
// Ctrl+Z in a piped picture otherwise).
void UseBinaryStdin();

// Keeps what is typed on standard input from being shown, for as long as the object lives.
class HiddenInput {
public:
    HiddenInput();
    ~HiddenInput();
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    bool m_changed = false;
    unsigned m_oldFlags = 0;
};

} // namespace velmora

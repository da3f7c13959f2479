#pragma once

namespace velmora {

// True when standard input is a terminal (a person typing), not a pipe or a file.
bool StdinIsTerminal();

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

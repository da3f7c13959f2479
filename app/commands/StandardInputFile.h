#pragma once

#include "platform/PrivateFolder.h"

#include <iosfwd>
#include <string>

namespace velmora {

// Empty when `name` can name the file read from standard input, here and on the server: one
// file-name component, no control characters; else the message saying what is wrong.
std::string InputNameProblem(const std::string& name);

// The one file `velmora upload --name NAME -` reads from standard input, kept under NAME in a
// folder only this user can enter, and removed with it when the object goes.
class StandardInputFile {
public:
    // Reads all of `in`. Throws Error for a terminal (nobody types a file), for empty input and
    // when the bytes cannot be read or kept; nothing is left behind then.
    StandardInputFile(std::istream& in, bool inIsTerminal, const std::string& name);

    const std::string& path() const { return m_path; }

private:
    PrivateFolder m_folder;
    std::string m_path;
};

} // namespace velmora

#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// The project's one error type: every failure carries a message a user can read.
// The GUI shows the message in the error box captioned "Velmora"; the command line prints it.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace velmora

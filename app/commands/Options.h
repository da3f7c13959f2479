#pragma once

#include "platform/Error.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// The one convention of every command's options: "--name value" or "--name=value" for an option
// that takes a value, "--name" for one that does not, "-x" where a short form exists; options
// and operands may come in any order, and "--" ends the options (what follows is operands, also
// when it begins with "-"). A lone "-" is an operand.
struct OptionSpec {
    std::string name; // without the leading "--"
    bool takesValue = false;
    char shortName = 0; // 0: no short form
};

struct ParsedOptions {
    std::vector<std::pair<std::string, std::string>> options; // name and value ("" without), in order
    std::vector<std::string> operands;

    bool Has(const std::string& name) const;
    // The value of the option's last occurrence.
    std::optional<std::string> Value(const std::string& name) const;
};

// A command line that does not follow the command's rules: the message says what, and the
// command then shows its usage and ends with status 2.
class UsageError : public Error {
public:
    using Error::Error;
};

// Throws UsageError for an unknown option, a missing value, or a value given to an option that
// takes none.
ParsedOptions ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

// The prefix of every message the command line writes.
inline constexpr char kMessagePrefix[] = "velmora: ";

} // namespace velmora

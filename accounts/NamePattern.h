#pragma once

#include "platform/LocalTime.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velmora {

// What a name pattern is expanded from besides the file's own name: the clock and the random
// source. Uploads use the system's; tests give fixed ones.
struct NameSources {
    std::function<LocalTime()> now;
    std::function<void(unsigned char*, std::size_t)> randomBytes;
};

// The local clock and the system's secure random source.
NameSources SystemNameSources();

// Empty when the account key "NamePattern" may hold pattern (the empty pattern keeps the file's
// own name); else the message that names what is wrong: an unknown or unclosed token, a "/", a
// control character, or a pattern whose result can be empty. Tokens: {name} {stem} {ext}
// {date} {time} {random} {random:N} (N from 4 to 32).
std::string NamePatternProblem(std::string_view pattern);

// The name a file whose own name is ownName is stored under. {ext} is the part from the last
// "." on (a leading "." belongs to the stem, as in ".profile"), {date} YYYYMMDD and {time} HHMMSS
// of the local time, {random} 8 (or N) characters a-z0-9. Throws Error with NamePatternProblem's
// message for a pattern it refuses.
std::string ExpandNamePattern(std::string_view pattern, std::string_view ownName, const NameSources& sources);

} // namespace velmora

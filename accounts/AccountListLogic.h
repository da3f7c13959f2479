#pragma once

#include <string>
#include <vector>

namespace velmora {

// The line to select after a new account was saved: the one equal to its name without regard
// to letter case, else the first line (-1 when there is none). Names are the store's bytes.
int LineAfterNew(const std::vector<std::string>& lines, const std::string& name);

// The question asked before an account is deleted (UTF-8).
std::string DeleteQuestion(const std::string& name);

// The message of reading a list line that does not exist (no line selected gives -1).
std::string ListIndexError(int index);

} // namespace velmora

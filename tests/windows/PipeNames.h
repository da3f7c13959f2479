#pragma once

#include <string>

namespace velmora::test {

// A pipe name of this user that no other test run uses.
std::string FreshPipeName();

} // namespace velmora::test

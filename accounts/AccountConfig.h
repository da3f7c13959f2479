#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// The three configuration values of the account store, set when the program is built (CMake
// cache values of the same names). Every reader and writer of account files must use the values
// the files were written with, so the defaults never change.

// The cipher key of the "id" value (the user name).
const std::string& AccountKeyId();
// The cipher key of the "pass" value (the password).
const std::string& AccountKeyPass();
// The CBC initialisation vector of both values; byte i is bits 8i to 8i + 7.
std::uint64_t AccountIV();

} // namespace velmora

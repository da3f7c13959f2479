#pragma once

#include <string>

namespace velmora {

// Loads the shared module at path (for good: it is never unloaded) and returns the address of its
// function named symbol. Throws Error naming the file and what the system said.
void* LoadModuleFunction(const std::string& path, const char* symbol);

} // namespace velmora

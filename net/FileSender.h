#pragma once

#include "net/Deadline.h"
#include "net/Stream.h"

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

// Sends the open file `fileFd` from its start to its end over the data connection: sendfile on a
// plain connection (no copy through user space), large reads and TLS records otherwise.
// `progress` gets the bytes sent so far. Local read failures name `path`.
std::uint64_t SendFile(int fileFd, const std::string& path, Stream& data, Deadline& deadline,
                       const std::function<void(std::uint64_t)>& progress);

} // namespace velmora

#pragma once

#include "platform/Error.h"

namespace velmora {

// The connection broke or stalled in the middle of an operation (reset, end of stream, the idle
// limit, or the server saying it lost the data connection): worth trying again on a new
// connection, unlike a refusal.
class ConnectionLost : public Error {
public:
    using Error::Error;
};

} // namespace velmora

#pragma once

#include "platform/Error.h"

namespace velmora {

// The server refused the user name or password; the message carries its reply.
class LoginRefused : public Error {
public:
    using Error::Error;
};

} // namespace velmora

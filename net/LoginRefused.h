#pragma once

#include "platform/Error.h"

#include <string>

namespace velmora {

// The server refused the login. It carries the server ("host:port") and its reason (the reply,
// made printable); the message names both.
class LoginRefused : public Error {
public:
    LoginRefused(const std::string& server, const std::string& reason)
        : Error("サーバー " + server + " にログインできませんでした: " + reason), m_server(server), m_reason(reason)
    {
    }

    const std::string& server() const { return m_server; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_server;
    std::string m_reason;
};

// The one message of a refused login, for every protocol: the account, the server, the reason.
inline std::string LoginRefusedMessage(const std::string& account, const LoginRefused& refused)
{
    return "アカウント「" + account + "」でサーバー " + refused.server() +
           " にログインできませんでした: " + refused.reason();
}

} // namespace velmora

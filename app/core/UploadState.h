#pragma once

#include "platform/Wipe.h"

#include <mutex>
#include <string>

namespace velmora {

// What activation hands to the FTP client.
struct ConnectionValues {
    std::string host; // "host", "host:port" or "[v6]:port"
    std::string user;
    std::string password;
    bool passive = false;

    // Every copy forgets the credentials when it goes.
    ~ConnectionValues()
    {
        SecureWipe(user.data(), user.size());
        SecureWipe(password.data(), password.size());
    }
};

// The door's record of the selected account.
struct ActiveAccount {
    std::string name;
    bool secure = false;
    std::string dir;
    std::string url;
};

// The state an upload reads while it runs: written by the GUI thread (activation, the copy
// option), read by the upload worker. Every accessor locks, so a value is never torn.
class UploadState {
public:
    ConnectionValues connection() const;
    void setHost(const std::string& v);
    void setUser(const std::string& v);
    void setPassword(const std::string& v);
    void setPassive(bool v);
    bool passive() const;

    ActiveAccount active() const;
    void setSecure(bool v);
    void setDir(const std::string& v);
    void setUrl(const std::string& v);
    void setName(const std::string& v);
    bool secure() const;
    std::string dir() const;
    std::string url() const;
    std::string name() const;

    bool copyOption() const;
    void setCopyOption(bool v);

private:
    mutable std::mutex m_mutex;
    ConnectionValues m_connection;
    ActiveAccount m_active;
    bool m_copyOption = true;
};

} // namespace velmora

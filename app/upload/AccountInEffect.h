#pragma once

#include "net/tls/TlsTrust.h"
#include "platform/Wipe.h"

#include <mutex>
#include <string>

namespace velmora {

struct LoginBytes;
struct ServerAccount;

// What activation hands to the FTP client.
struct ConnectionValues {
    std::string host;     // "host", "host:port" or "[v6]:port"
    std::string user;     // the bytes sent on USER (Shift-JIS, as the account file encrypts them)
    std::string password; // the bytes sent on PASS
    bool passive = false;

    // Every copy forgets the credentials when it goes.
    ~ConnectionValues()
    {
        SecureWipeCapacity(user);
        SecureWipeCapacity(password);
    }
};

// The door's record of the selected account.
struct ActiveAccount {
    std::string name;
    bool secure = false;
    std::string dir;
    std::string url;
    TlsTrust trust;             // the account's own certificate decisions ("TLSName", "TLSPin")
    bool ssh = false;           // SFTP over SSH (wins over secure)
    std::string keyFile;        // SFTP's private key file
    std::string hostKey;        // SFTP's trusted host key
    bool safeReplace = true;    // part file and rename
    std::string namePattern;    // the name each file is stored under; empty: its own
    bool encodeAddress = false; // percent-encoded names in the addresses
};

// One moment's view of the whole account: every value comes from the same account.
struct AccountSnapshot {
    ConnectionValues connection;
    ActiveAccount active;
};

// The selected account, written by the GUI thread (activation) and read by the upload worker,
// and the copy option shown beside it in the door's menu. An account is replaced as one under
// the lock, so a reader never sees values of two accounts together.
class AccountInEffect {
public:
    // Replaces every value with the account's: its name, host, passive and secure flags,
    // directory and address prefix, and the login bytes. The previous user name and password are
    // wiped in place, their whole buffers, before the new ones are stored.
    void SetAccount(const ServerAccount& account, const LoginBytes& login);

    AccountSnapshot snapshot() const;
    ConnectionValues connection() const;
    ActiveAccount active() const;

    // What an upload reads anew for each file.
    bool passive() const;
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

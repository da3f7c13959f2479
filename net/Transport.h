#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

// What an upload needs from a connection to the user's server, whatever the protocol: log in,
// go to the upload folder, store files, hang up. The protocol's own settings (TLS and passive
// mode for FTP; key file and host key for SFTP) are made on the concrete client before the
// upload starts.
//
// Operations run on one thread at a time and throw Error with a message that names the cause.
// Disconnect and Connected may be called from any thread.
class Transport {
public:
    // The name a file is sent under before it is renamed onto its own.
    static std::string PartName(const std::string& name) { return name + ".velmora-part"; }
    // The name a user knows for what went on the wire: a part file's own name, else the name.
    static std::string PublishedName(const std::string& sent)
    {
        const std::string suffix = PartName({});
        const bool part =
            sent.size() > suffix.size() && sent.compare(sent.size() - suffix.size(), suffix.size(), suffix) == 0;
        return part ? sent.substr(0, sent.size() - suffix.size()) : sent;
    }

    // bytes of this file sent so far, and the file's size
    using Progress = std::function<void(std::uint64_t sent, std::uint64_t total)>;

    virtual ~Transport() = default;

    // Values used by the next Connect. The host takes "host", "host:port", "[v6]:port" or a bare
    // IPv6 literal; without a port the protocol's own is used.
    virtual void SetHost(const std::string& host) = 0;
    virtual void SetUser(const std::string& user) = 0;
    virtual void SetPassword(const std::string& password) = 0;

    // Connects and logs in. On failure the client is left disconnected.
    virtual void Connect() = 0;
    // Makes `dir`, exactly as the account stores it (empty: the login folder), the folder that
    // Put stores into. A folder the server does not have fails.
    virtual void ChangeDir(const std::string& dir) = 0;
    // Safe replacement, read at each Connect (on by default): Put sends the file to
    // PartName(name) in the same folder and renames it onto the name only once the server has
    // confirmed it whole, so a published file is never half-written and survives a failed
    // upload. A server that refuses the second name or the rename gets direct writes for the
    // rest of the connection (WritingDirect).
    virtual void SetSafeReplace(bool on) = 0;
    // True once this connection fell back to writing files under their own names.
    virtual bool WritingDirect() const = 0;

    // Fresh: the file is sent from its start, replacing whatever the server holds under the
    // name it is written to. Resume: the file continues from the size the server holds of it
    // (from the start when the server cannot say or cannot continue); for a retry within one
    // upload only, after a Put of the same file was cut off.
    enum class PutMode { Fresh, Resume };

    // Stores the local file under `remoteName` (its own name when empty) in that folder,
    // replacing a file of that name. Progress counts from the file's start, also when resuming.
    // Throws ConnectionLost when the connection broke or stalled during the transfer.
    virtual void Put(const std::string& localPath, const std::string& remoteName = {}, const Progress& progress = {},
                     PutMode mode = PutMode::Fresh) = 0;
    // Hangs up; nothing when not connected. From another thread it first ends the running
    // operation at once (which then fails). From inside an operation (a progress callback) it
    // only ends that operation, which then closes the connection.
    virtual void Disconnect() = 0;

    virtual bool Connected() const = 0;

    // The bytes the server stores `name` under on this connection (what an address that names the
    // file must carry): UTF-8, unless the protocol agreed on another encoding.
    virtual std::string StoredNameBytes(const std::string& name) const { return name; }
};

} // namespace velmora

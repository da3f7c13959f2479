#pragma once

#include <string>

namespace velmora {

// A new folder under the system's temporary folder that only this user can enter (0700), for
// bytes that exist only as long as an upload needs them. It is removed with everything in it
// when the object goes, whatever happened in between.
class PrivateFolder {
public:
    // Throws Error naming the folder when it cannot be made.
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // The folder, ending in "/".
    const std::string& path() const { return m_path; }

    // Removes the folder also when the process is ended by SIGINT, SIGTERM or SIGHUP while this
    // object lives (Ctrl+C on a pipeline), as long as it holds nothing but the file `name`: a
    // signal handler can only remove what it was told beforehand. One folder at a time.
    void RemoveOnQuit(const std::string& name);

private:
    std::string m_path;
    bool m_removeOnQuit = false;
};

} // namespace velmora

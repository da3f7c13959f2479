#pragma once

#include <string>
#include <vector>

namespace velmora {

// One server account. All texts are UTF-8 in memory; the file holds Shift-JIS.
struct ServerAccount {
    std::string name;     // base name of the account's file
    std::string host;     // "host", "host:port" or "[v6]:port"
    std::string user;     // decrypted user name
    std::string password; // decrypted password
    bool passive = false;
    bool secure = false;  // FTP with explicit TLS; stored under the key "SFTP"
    std::string dir;      // upload directory, exactly as stored
    std::string url;      // address prefix, exactly as stored
};

// ProgramDir() + "Server/", or the existing folder whose name differs only in letter case.
std::string AccountDir();

// AccountDir() + name + ".ini"; an existing file whose name differs only in case is returned.
std::string AccountFilePath(const std::string& name);

// Creates the account folder if missing; names sorted without regard to case.
std::vector<std::string> ListAccountNames();

// Missing file or keys read as defaults. Throws Error when "id"/"pass" cannot be decrypted.
ServerAccount ReadAccount(const std::string& name);

// Writes the seven keys in order; throws Error("<path> に書き込めません") on failure.
void WriteAccount(const ServerAccount& account);

// Deletes the account's file; failure is ignored.
void DeleteAccount(const std::string& name);

} // namespace velmora

#pragma once

#include "platform/Wipe.h"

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
    bool secure = false; // FTP with explicit TLS; stored under the key "SFTP"
    std::string dir;     // upload directory, exactly as stored
    std::string url;     // address prefix, exactly as stored
    std::string tlsName; // "TLSName": the name the certificate must carry instead of the host's
    std::string tlsPin;  // "TLSPin": SHA-256 of the one certificate accepted ("AB:CD:...")
    // SFTP over SSH: the keys after the seven. "SSH" = 1 wins over "SFTP".
    bool ssh = false;
    std::string keyFile; // private key for the login (its passphrase is the password); optional
    std::string hostKey; // the trusted host key, "SHA256:" and unpadded Base64; empty: none yet
    // "SafeReplace": files go to a part file and are renamed onto their names when whole
    bool safeReplace = true;
    // "NamePattern": the name a file is stored under (accounts/NamePattern.h); empty: its own name
    std::string namePattern;
    // "EncodeAddress": the name part of an address percent-encoded, so it pastes as one link
    bool encodeAddress = false;

    // Every copy forgets its credentials when it goes.
    ~ServerAccount()
    {
        SecureWipeCapacity(user);
        SecureWipeCapacity(password);
    }
};

// The user name and password as the account file encrypts them (Shift-JIS bytes, exactly as
// decrypted): what goes to the server on USER and PASS.
struct LoginBytes {
    std::string user;
    std::string password;

    ~LoginBytes()
    {
        SecureWipeCapacity(user);
        SecureWipeCapacity(password);
    }
};

// ConfigDir() + "Server/", or the existing folder whose name differs only in letter case.
std::string AccountDir();

// AccountDir() + name + ".ini"; an existing file whose name differs only in case is returned.
std::string AccountFilePath(const std::string& name);

// True when name can name an account file: a single file-name component (no "\", "/", ":" or
// NUL) that does not begin with "." (such a file would be hidden and never listed), or the empty
// name, whose file is ".ini".
bool IsValidAccountName(const std::string& name);

// Creates the account folder if missing and returns the names of its "*.ini" plain files that are
// not hidden, the ".ini" taken off, sorted as LessNoCase (platform/FileSystem.h) says. Throws
// Error when the folder cannot be opened. The current directory is not changed.
std::vector<std::string> ListAccountNames();

// The same names, but a missing account folder is no account and stays missing: for asking
// whether there is any account before the user has saved one (nothing is left behind when they
// give up).
std::vector<std::string> ListAccountNamesWithoutCreating();

// Creates the account folder, owner-only, when it is missing (a failure shows when the folder is
// used). True when it was missing.
bool MakeAccountFolder();

// Missing file or keys read as defaults. Throws Error when "id"/"pass" cannot be decrypted
// (a value whose length is not whole cipher blocks) and when the name is not valid. Decrypted
// bytes that are not Shift-JIS (a file written under other keys) give U+FFFD characters: such a
// user name or password fails at the server and cannot be written back unchanged.
// With `login`, the decrypted bytes themselves go there as well (see LoginBytes).
ServerAccount ReadAccount(const std::string& name, LoginBytes* login = nullptr);

// Writes the seven keys in order, then "TLSName", "TLSPin", "SSH", "KeyFile", "HostKey",
// "SafeReplace" (where it is off), "NamePattern" and "EncodeAddress" (where it is on) where they
// hold something or the file already has them (a file of the seven keys stays one), in one
// replacement of the file (a crash leaves the old account or the new one, whole); throws
// Error("<path> に書き込めません") on failure, and for an invalid name without writing anything. A
// text Shift-JIS cannot hold, and a name pattern NamePatternProblem refuses, are refused (Error
// naming the key or the token) before the first key is written.
void WriteAccount(const ServerAccount& account);

// Deletes the account's file; failure is ignored. An invalid name deletes nothing.
void DeleteAccount(const std::string& name);

} // namespace velmora

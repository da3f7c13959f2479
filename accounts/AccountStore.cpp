#include "accounts/AccountStore.h"

#include "accounts/AccountConfig.h"
#include "accounts/NamePattern.h"
#include "crypto/BF2B64Text.h"
#include "platform/ConfigDir.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/TextEncoding.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr char kFolderName[] = "Server";
constexpr char kExtension[] = ".ini";
constexpr char kSection[] = "Account";

bool IsSingleComponent(const std::string& name)
{
    return name.find_first_of(std::string("\\/:\0", 4)) == std::string::npos;
}

// The UTF-8 form of the decrypted value; `bytes` (when given) receives the decrypted bytes.
std::string DecryptField(const IniFile& ini, const char* key, const std::string& cipherKey, std::string* bytes)
{
    const std::string text = ini.ReadString(kSection, key, "");
    std::string plain;
    const WipeOnExit wipe(plain);
    try {
        DecryptText(cipherKey, text, plain, AccountIV());
    } catch (const Error& e) {
        throw Error(ini.path() + " の「" + key + "」を復号できません: " + e.what());
    }
    if (bytes) {
        SecureWipeCapacity(*bytes);
        bytes->assign(plain);
    }
    return AnsiToUtf8(plain);
}

std::string EncryptField(const IniFile& ini, const char* key, const std::string& cipherKey, const std::string& utf8)
{
    ini.CheckValue(key, utf8);
    std::string ansi = Utf8ToAnsi(utf8).value();
    const WipeOnExit wipe(ansi);
    std::string text;
    EncryptText(cipherKey, ansi, text, AccountIV());
    return text;
}

// A path for a message: an error text ends at a NUL byte, so one in a name is shown as "\0".
std::string Shown(std::string path)
{
    for (std::size_t at = path.find('\0'); at != std::string::npos; at = path.find('\0', at + 2))
        path.replace(at, 1, "\\0");
    return path;
}

// The certificate trust keys after the seven: written only when set or already in the file, so
// a file without them stays byte for byte as before; an empty value reads as no key.
void AppendTrustKeys(const IniFile& ini, const ServerAccount& account, IniFile::Entries& entries)
{
    for (const auto& [key, value] :
         {std::pair<const char*, const std::string&>{"TLSName", account.tlsName}, {"TLSPin", account.tlsPin}}) {
        ini.CheckValue(key, value);
        if (!value.empty() || !ini.ReadString(kSection, key, "").empty())
            entries.emplace_back(key, value);
    }
}

// The account names in the folder dir, in the order of sorted lists.
std::vector<std::string> NamesIn(const std::string& dir)
{
    const auto entries = ListFolder(dir);
    if (!entries)
        throw Error(dir + " を開けません");
    std::vector<std::string> files;
    for (const std::string& entry : *entries)
        if (EndsWithNoCase(entry, kExtension) && !IsHiddenOrSystem(dir, entry) && IsPlainFile(dir + entry))
            files.push_back(entry);
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    for (std::string& file : files)
        file.resize(file.size() - (sizeof kExtension - 1));
    return files;
}

} // namespace

std::string AccountDir()
{
    const std::string home = ConfigDir();
    return home + FindEntryNoCase(home, kFolderName).value_or(kFolderName) + "/";
}

bool IsValidAccountName(const std::string& name)
{
    return IsSingleComponent(name) && (name.empty() || name.front() != '.');
}

std::string AccountFilePath(const std::string& name)
{
    const std::string dir = AccountDir();
    const std::string file = name + kExtension;
    if (!IsSingleComponent(name))
        return dir + file; // names the write error; never looked up
    return dir + FindEntryNoCase(dir, file).value_or(file);
}

bool MakeAccountFolder()
{
    const std::string dir = AccountDir();
    if (IsFolder(dir))
        return false;
    CreateFolders(dir);
    return true;
}

std::vector<std::string> ListAccountNames()
{
    MakeAccountFolder();
    return NamesIn(AccountDir());
}

std::vector<std::string> ListAccountNamesWithoutCreating()
{
    if (!FindEntryNoCase(ConfigDir(), kFolderName))
        return {};
    return NamesIn(AccountDir());
}

ServerAccount ReadAccount(const std::string& name, LoginBytes* login)
{
    if (!IsSingleComponent(name))
        throw Error("アカウント名「" + Shown(name) + "」には \\ / : を使えません");
    const IniFile ini(AccountFilePath(name));
    ServerAccount account;
    account.name = name;
    account.host = ini.ReadString(kSection, "host", "");
    account.user = DecryptField(ini, "id", AccountKeyId(), login ? &login->user : nullptr);
    account.password = DecryptField(ini, "pass", AccountKeyPass(), login ? &login->password : nullptr);
    account.passive = ini.ReadBool(kSection, "passive", false);
    account.secure = ini.ReadBool(kSection, "SFTP", false);
    account.dir = ini.ReadString(kSection, "dir", "");
    account.url = ini.ReadString(kSection, "url", "");
    account.tlsName = ini.ReadString(kSection, "TLSName", "");
    account.tlsPin = ini.ReadString(kSection, "TLSPin", "");
    account.ssh = ini.ReadBool(kSection, "SSH", false);
    if (account.ssh)
        account.secure = false; // "SFTP" has always meant FTP with TLS; SSH wins over it
    account.keyFile = ini.ReadString(kSection, "KeyFile", "");
    account.hostKey = ini.ReadString(kSection, "HostKey", "");
    account.safeReplace = ini.ReadBool(kSection, "SafeReplace", true);
    account.namePattern = ini.ReadString(kSection, "NamePattern", "");
    account.encodeAddress = ini.ReadBool(kSection, "EncodeAddress", false);
    return account;
}

void WriteAccount(const ServerAccount& account)
{
    if (!IsValidAccountName(account.name))
        throw Error(IniFile::WriteErrorMessage(Shown(AccountFilePath(account.name))));
    // The credentials are only as secret as the keys, which every copy of the program holds:
    // other users of the machine must not read a new account file.
    IniFile ini(AccountFilePath(account.name), true);
    // Every value is checked before the first key is written, so an account that cannot be
    // stored leaves its file as it was.
    ini.CheckValue("host", account.host);
    ini.CheckValue("dir", account.dir);
    ini.CheckValue("url", account.url);
    ini.CheckValue("KeyFile", account.keyFile);
    ini.CheckValue("HostKey", account.hostKey);
    ini.CheckValue("NamePattern", account.namePattern);
    if (const std::string problem = NamePatternProblem(account.namePattern); !problem.empty())
        throw Error(problem);
    const std::string id = EncryptField(ini, "id", AccountKeyId(), account.user);
    const std::string pass = EncryptField(ini, "pass", AccountKeyPass(), account.password);

    IniFile::Entries entries{{"host", account.host},
                             {"id", id},
                             {"pass", pass},
                             {"passive", account.passive ? "1" : "0"},
                             {"SFTP", account.secure && !account.ssh ? "1" : "0"},
                             {"dir", account.dir},
                             {"url", account.url}};
    AppendTrustKeys(ini, account, entries);
    // The SSH keys only where they say something or were there: other programs that read these
    // files know the seven keys alone.
    const auto has = [&ini](const char* key) { return ini.ReadString(kSection, key, "\x01") != "\x01"; };
    if (account.ssh || has("SSH"))
        entries.emplace_back("SSH", account.ssh ? "1" : "0");
    if (!account.keyFile.empty() || has("KeyFile"))
        entries.emplace_back("KeyFile", account.keyFile);
    if (!account.hostKey.empty() || has("HostKey"))
        entries.emplace_back("HostKey", account.hostKey);
    if (!account.safeReplace || has("SafeReplace"))
        entries.emplace_back("SafeReplace", account.safeReplace ? "1" : "0");
    if (!account.namePattern.empty() || has("NamePattern"))
        entries.emplace_back("NamePattern", account.namePattern);
    if (account.encodeAddress || has("EncodeAddress"))
        entries.emplace_back("EncodeAddress", account.encodeAddress ? "1" : "0");
    // One replacement of the file: a crash leaves the whole old account or the whole new one.
    ini.WriteStrings(kSection, entries);
}

void DeleteAccount(const std::string& name)
{
    if (!IsSingleComponent(name))
        return; // never a file outside the account folder
    RemoveFile(AccountFilePath(name));
}

} // namespace velmora

/*
 * Carries out the account subcommands of the command line. RunAccountCommand chooses the options a
 * subcommand may take, refuses passwords given as arguments, parses the rest and calls one
 * handler. For `set`, the options are first checked and gathered in Changes, then laid over the
 * existing or a fresh account, which is written once at the end. Handlers report trouble by
 * throwing: UsageError ends with the usage text and status 2, Error with its message and status 1.
 */
#include "app/commands/AccountCommand.h"

#include "accounts/AccountProtocol.h"
#include "accounts/AccountStore.h"
#include "accounts/NamePattern.h"
#include "app/commands/AccountCheck.h"
#include "app/commands/Options.h"
#include "app/commands/SftpCheck.h"
#include "net/tls/CertificateFacts.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Terminal.h"

#include <iostream>
#include <iterator>
#include <optional>

namespace velmora {
namespace {

// What `set` changes; an absent field keeps the account's value.
struct Changes {
    // Absent and empty are different: without --url the address stays, while an empty --url sets
    // it to an empty string.
    std::optional<std::string> host, user, dir, url;
    std::optional<bool> passive;
    // One field for --secure, --no-secure and --sftp, so they exclude each other and the one
    // handled last counts.
    std::optional<Protocol> protocol;
    std::optional<std::string> keyFile, hostKey;
    std::optional<std::string> tlsName, tlsPin;
    std::optional<bool> safeReplace;
    std::optional<std::string> namePattern;
    std::optional<bool> encodeAddress;
    // Only a flag: the password itself is read in Set, after all options and the name have been
    // accepted, so a mistyped command does not first ask for it.
    bool passwordFromStdin = false;
};

// Part of the options of every subcommand; the second value says whether an option takes a value.
const OptionSpec kHelp{"help", false, 'h'};

// A password on the command line would be visible to every user of the machine (ps, /proc): it
// is refused before anything else, and its value is never repeated in the message.
void RefusePasswordOnTheCommandLine(const std::vector<std::string>& args)
{
    for (const std::string& word : args) {
        // Words after "--" are operands, so an account name may look like a password option.
        if (word == "--")
            return;
        // Cutting at '=' lets "--password=x" be recognized as "--password". "--pass" is compared
        // whole because "--passive" begins the same way and must go through; longer words starting
        // with "--password" are refused, except "--password-stdin".
        const std::string name = word.substr(0, word.find('='));
        if (name == "--pass" || (name.rfind("--password", 0) == 0 && name != "--password-stdin"))
            throw UsageError("パスワードは標準入力からだけ読み込みます (--password-stdin)。"
                             "コマンドラインに書くと、ほかのユーザーに見えてしまいます");
    }
}

// The result refers into parsed.operands, so parsed must outlive it.
const std::string& OneName(const ParsedOptions& parsed)
{
    if (parsed.operands.size() != 1)
        throw UsageError(parsed.operands.empty() ? "アカウント名を指定してください"
                                                 : "アカウント名は一つだけ指定してください");
    return parsed.operands.front();
}

// The name is checked first, so no path is built from an invalid one; such a name simply counts as
// an account that does not exist.
bool Exists(const std::string& name) { return IsValidAccountName(name) && IsPlainFile(AccountFilePath(name)); }

std::string NoSuchAccount(const std::string& name) { return "アカウント「" + name + "」はありません"; }

// The account's certificate decisions; an empty value clears the key.
void ParseTrustChange(const std::string& option, const std::string& value, Changes& changes)
{
    if (option == "tls-name") {
        changes.tlsName = value;
        return;
    }
    // Empty has to be handled before NormalizePin, since it means "clear" and is not a
    // fingerprint.
    if (value.empty()) {
        changes.tlsPin = value;
        return;
    }
    // Both notations carry the same 256 bits: 32 pairs are 64 hexadecimal digits. What is stored
    // is the normalized form, not the text as typed.
    const std::optional<std::string> pin = NormalizePin(value);
    if (!pin)
        throw UsageError(
            "--tls-pin には証明書の SHA-256 フィンガープリント (AB:CD:... の 32 組、または 16 進数 64 桁) を"
            "指定してください: " +
            value);
    changes.tlsPin = *pin;
}

// Checks values without reading or writing an account, so a bad one stops `set` before the file is
// touched. An option that occurs again overwrites its earlier value. There is no final else: an
// option added to the specs of RunAccountCommand but not here would be ignored without a word.
Changes ParseChanges(const ParsedOptions& parsed)
{
    Changes changes;
    for (const auto& [option, value] : parsed.options) {
        if (option == "host")
            changes.host = value;
        else if (option == "user")
            changes.user = value;
        else if (option == "dir")
            changes.dir = value;
        else if (option == "url")
            changes.url = value;
        else if (option == "passive" || option == "no-passive")
            changes.passive = option == "passive";
        else if (option == "secure")
            changes.protocol = Protocol::Ftps;
        else if (option == "no-secure")
            changes.protocol = Protocol::Ftp;
        else if (option == "sftp")
            changes.protocol = Protocol::Sftp;
        else if (option == "key-file")
            changes.keyFile = value;
        else if (option == "host-key") {
            // Empty passes, as it clears the stored key. The 43 characters follow from 256 bits at
            // 6 bits each, 42.7 rounded up, without padding.
            if (!value.empty() && !IsHostKeyFingerprint(value))
                throw UsageError("ホスト鍵は ssh-keygen -l が表示する形 (SHA256: と Base64 の 43 文字) で"
                                 "指定してください: " +
                                 value);
            changes.hostKey = value;
        } else if (option == "password-stdin")
            changes.passwordFromStdin = true;
        else if (option == "tls-name" || option == "tls-pin")
            ParseTrustChange(option, value, changes);
        else if (option == "safe-replace") {
            // Only the two digits are accepted, so that a word such as "yes" is an error and is
            // not taken for 0.
            if (value != "0" && value != "1")
                throw UsageError("--safe-replace には 0 か 1 を指定してください: " + value);
            changes.safeReplace = value == "1";
        } else if (option == "name-pattern") {
            // An empty problem text means that the pattern is usable; otherwise the text itself is
            // the error message.
            if (const std::string problem = NamePatternProblem(value); !problem.empty())
                throw UsageError(problem);
            changes.namePattern = value;
        } else if (option == "encode-address") {
            if (value != "0" && value != "1")
                throw UsageError("--encode-address には 0 か 1 を指定してください: " + value);
            changes.encodeAddress = value == "1";
        }
    }
    return changes;
}

// From a terminal one line is read, from a pipe or file the whole input, so a piped password may
// contain line breaks inside.
std::string ReadPassword(AccountCommandIo& io)
{
    std::string password;
    if (io.inIsTerminal) {
        io.err << "パスワード: " << std::flush;
        {
            // Lives only in this block: it is gone before the line break is written and before an
            // error can be thrown.
            HiddenInput hidden;
            std::getline(io.in, password);
        }
        io.err << "\n";
    } else {
        password.assign(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
        // The line break that ends what echo or a here-string gives is no part of the password.
        if (!password.empty() && password.back() == '\n')
            password.pop_back();
        // At most one line end is removed: "abc\r\n" becomes "abc", "abc\n\n" becomes "abc\n". A
        // '\r' at the end goes even when no '\n' followed it.
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
    }
    // Only a read error counts. Reaching the end of the input does not, so empty input gives an
    // empty password.
    if (io.in.bad())
        throw Error("標準入力からパスワードを読み込めませんでした");
    return password;
}

int List(const ParsedOptions& parsed, AccountCommandIo& io)
{
    if (!parsed.operands.empty())
        throw UsageError("list にアカウント名は指定できません");
    for (const std::string& name : ListAccountNames())
        io.out << name << "\n";
    return 0;
}

int Show(const ParsedOptions& parsed, AccountCommandIo& io)
{
    const bool showPassword = parsed.Has("show-password");
    const std::string& name = OneName(parsed);
    if (!Exists(name))
        throw Error(NoSuchAccount(name));
    const ServerAccount a = ReadAccount(name);
    // A fixed mask: it tells whether a password is set, not how long it is.
    const std::string password = showPassword || a.password.empty() ? a.password : "********";
    // Keys are printed even when their value is empty, so the output has the same keys for each
    // account.
    io.out << "name: " << a.name << "\n"
           << "host: " << a.host << "\n"
           << "user: " << a.user << "\n"
           << "password: " << password << "\n"
           << "passive: " << (a.passive ? "yes" : "no") << "\n"
           << "secure: " << (a.secure ? "yes" : "no") << "\n"
           << "dir: " << a.dir << "\n"
           << "url: " << a.url << "\n"
           << "tls name: " << a.tlsName << "\n"
           << "tls pin: " << a.tlsPin << "\n"
           << "protocol: " << ProtocolName(ProtocolOf(a)) << "\n"
           << "key file: " << a.keyFile << "\n"
           << "host key: " << a.hostKey << "\n"
           << "name pattern: " << a.namePattern << "\n"
           << "encode address: " << (a.encodeAddress ? "yes" : "no") << "\n";
    return 0;
}

// Creates or changes an account. Options and name are checked first, then the account is read,
// changed in memory and written. An exception before WriteAccount therefore leaves an existing
// file as it was.
int Set(const ParsedOptions& parsed, AccountCommandIo& io)
{
    const Changes changes = ParseChanges(parsed);
    const std::string& name = OneName(parsed);
    ListAccountNames(); // makes sure the account folder exists, as the door does at start
    ServerAccount account;
    account.name = name;
    // An existing account is read whole, so fields without an option are written back with the
    // values they had. A new one starts from the defaults of ServerAccount and its name.
    if (Exists(name))
        account = ReadAccount(name);
    if (changes.host)
        account.host = *changes.host;
    if (changes.user)
        account.user = *changes.user;
    if (changes.passwordFromStdin)
        account.password = ReadPassword(io);
    if (changes.passive)
        account.passive = *changes.passive;
    // Goes through SetProtocol, the counterpart of the ProtocolOf that Show prints, and does not
    // set secure or ssh here.
    if (changes.protocol)
        SetProtocol(account, *changes.protocol);
    if (changes.keyFile)
        account.keyFile = *changes.keyFile;
    if (changes.hostKey)
        account.hostKey = *changes.hostKey;
    if (changes.safeReplace)
        account.safeReplace = *changes.safeReplace;
    if (changes.namePattern)
        account.namePattern = *changes.namePattern;
    if (changes.encodeAddress)
        account.encodeAddress = *changes.encodeAddress;
    if (changes.dir)
        account.dir = *changes.dir;
    if (changes.url)
        account.url = *changes.url;
    if (changes.tlsName)
        account.tlsName = *changes.tlsName;
    if (changes.tlsPin)
        account.tlsPin = *changes.tlsPin;
    WriteAccount(account);
    return 0;
}

int Check(const ParsedOptions& parsed, AccountCommandIo& io)
{
    const std::string& name = OneName(parsed);
    if (!Exists(name))
        throw Error(NoSuchAccount(name));
    // Read here only to choose the check by protocol; the checks are given just the name, and
    // CheckAccount reads the account again.
    if (ReadAccount(name).ssh)
        return CheckSftpAccount(name, io.out, io.err);
    return CheckAccount(name, io.out, io.err);
}

int Remove(const ParsedOptions& parsed, AccountCommandIo&)
{
    const std::string& name = OneName(parsed);
    if (!Exists(name))
        throw Error(NoSuchAccount(name));
    const std::string path = AccountFilePath(name);
    DeleteAccount(name);
    // Success is judged by the file itself: if it is still there after DeleteAccount, the command
    // fails with status 1.
    if (IsPlainFile(path))
        throw Error(path + " を削除できません");
    return 0;
}

} // namespace

// Kept by hand: a new option for `set` needs its line here, its spec in RunAccountCommand and its
// branch in ParseChanges.
std::string AccountUsageText()
{
    return "使い方: velmora account list\n"
           "       velmora account show NAME [--show-password]\n"
           "       velmora account set NAME [--host HOST[:PORT]] [--user USER] [--password-stdin]\n"
           "                                [--dir DIR] [--url URL] [--passive|--no-passive]\n"
           "                                [--secure|--no-secure|--sftp] [--tls-name NAME] [--tls-pin FINGERPRINT]\n"
           "                                [--key-file PATH] [--host-key SHA256:...] [--safe-replace 0|1]\n"
           "                                [--name-pattern PATTERN] [--encode-address 0|1]\n"
           "       velmora account check NAME\n"
           "       velmora account remove NAME\n"
           "\n"
           "  list             アカウント名を一行に一つずつ表示します\n"
           "  show             アカウントの内容を表示します (パスワードは --show-password のときだけ)\n"
           "  set              アカウントを作るか、指定した項目を変更します\n"
           "    --host         ホスト (host、host:port または [IPv6 アドレス]:port)\n"
           "    --user         ユーザー名\n"
           "    --password-stdin  パスワードを標準入力から読み込みます\n"
           "    --dir          アップロード先のフォルダー\n"
           "    --url          ファイル名の前に付けるアドレス\n"
           "    --passive, --no-passive  パッシブモードを使う / 使わない\n"
           "    --secure, --no-secure    明示的 TLS の FTP を使う / 使わない (FTPS / FTP)\n"
           "    --sftp         SSH の SFTP を使う\n"
           "    --key-file     SFTP のログインに使う秘密鍵のファイル (パスフレーズはパスワード)\n"
           "    --host-key     信頼する SFTP サーバーのホスト鍵 (ssh-keygen -l の SHA256:...; 空で消去)\n"
           "    --tls-name     サーバー証明書に、ホスト名の代わりに求める名前 (空で取り消し)\n"
           "    --tls-pin      この SHA-256 フィンガープリントの証明書だけを信頼します (空で取り消し)\n"
           "    --safe-replace 1: 一時ファイルに送ってから名前を変更します (既定) / 0: 直接書き込みます\n"
           "    --name-pattern  サーバーに保存する名前 (空でファイル自身の名前)。{name} 名前、{stem} 拡張子を除いた\n"
           "                   名前、{ext} ドット付きの拡張子、{date} YYYYMMDD、{time} HHMMSS、{random} 英小文字と\n"
           "                   数字 8 文字、{random:N} N 文字 (4 から 32)。例: {stem}-{random:6}{ext}\n"
           "    --encode-address 1: アドレスの名前の部分を URL エンコードします / 0: そのまま (既定)\n"
           "  check            ファイルを送らずにつないで、証明書またはホスト鍵・ログイン・フォルダーを確かめます\n"
           "  remove           アカウントを削除します\n"
           "\n"
           "パスワードは標準入力からだけ読み込み、コマンドラインでは受け付けません。\n"
           "値は --host VALUE とも --host=VALUE とも書けます。-- の後はすべてアカウント名として扱います。\n";
}

int RunAccountCommand(const std::vector<std::string>& args, AccountCommandIo io)
{
    try {
        if (args.empty())
            throw UsageError("account の後にサブコマンド (list, show, set, check, remove) を指定してください");
        const std::string& sub = args.front();
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        // Options belong to one subcommand: --show-password is known to `show` only, and list,
        // check and remove take nothing but help.
        std::vector<OptionSpec> specs = {kHelp};
        if (sub == "show")
            specs.push_back({"show-password"});
        else if (sub == "set")
            specs.insert(specs.end(), {{"host", true},
                                       {"user", true},
                                       {"dir", true},
                                       {"url", true},
                                       {"passive"},
                                       {"no-passive"},
                                       {"secure"},
                                       {"no-secure"},
                                       {"password-stdin"},
                                       {"tls-name", true},
                                       {"tls-pin", true},
                                       {"sftp"},
                                       {"key-file", true},
                                       {"host-key", true},
                                       {"safe-replace", true},
                                       {"name-pattern", true},
                                       {"encode-address", true}});
        else if (sub != "list" && sub != "remove" && sub != "check" && sub != "--help" && sub != "-h" && sub != "help")
            throw UsageError("不明なサブコマンドです: " + sub);
        // Answered before the other words are parsed, so nothing after `help` can cause an error.
        if (sub == "--help" || sub == "-h" || sub == "help") {
            io.out << AccountUsageText();
            return 0;
        }
        // Has to run before ParseOptions, whose specs contain no --pass or --password, so that the
        // user learns the reason for the refusal.
        RefusePasswordOnTheCommandLine(rest);
        const ParsedOptions parsed = ParseOptions(rest, specs);
        // Comes before the handlers, so `set --help` works without an account name.
        if (parsed.Has("help")) {
            io.out << AccountUsageText();
            return 0;
        }
        if (sub == "list")
            return List(parsed, io);
        if (sub == "show")
            return Show(parsed, io);
        if (sub == "set")
            return Set(parsed, io);
        if (sub == "check")
            return Check(parsed, io);
        // Only `remove` is left: the help words have returned and unknown subcommands have thrown
        // above.
        return Remove(parsed, io);
    } catch (const UsageError& e) {
        io.err << kMessagePrefix << e.what() << "\n" << AccountUsageText();
        return 2;
    } catch (const Error& e) {
        io.err << kMessagePrefix << e.what() << "\n";
        return 1;
    }
}

} // namespace velmora

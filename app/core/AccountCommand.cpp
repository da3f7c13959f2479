/*
 * Sorts the words after an account subcommand into options and names, then lets one handler list,
 * show, change or remove accounts through the account store. Handlers write results to the given
 * output stream and return 0; they report trouble by throwing. RunAccountCommand turns a
 * UsageError into exit code 2 with the usage text, and an Error into exit code 1. Each handler
 * checks its words before it touches the store, so a mistyped command changes no account.
 */
#include "app/core/AccountCommand.h"

#include "accounts/AccountStore.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Terminal.h"

#include <iostream>
#include <iterator>
#include <optional>

namespace velmora {
namespace {

// Not derived from Error, so RunAccountCommand can tell a wrong command line from a failed
// operation.
struct UsageError {
    std::string message;
};

// What `set` changes; an absent field keeps the account's value.
struct Changes {
    std::optional<std::string> host, user, dir, url;
    std::optional<bool> passive, secure;
    bool passwordFromStdin = false;
};

// Splits the words into option words and the one account name; "--" ends the options.
struct Words {
    std::vector<std::string> options; // "--x" and "--x=value" as given, values that follow kept in place
    std::vector<std::string> names;
};

// Split uses this list to keep the following word with its option, ParseChanges to fetch it again.
// An option added here also needs a branch in ParseChanges, or it ends as unknown.
bool TakesValue(const std::string& option)
{
    return option == "--host" || option == "--user" || option == "--dir" || option == "--url";
}

// Options and names may be mixed: "--host h office --passive" gives the options --host, h,
// --passive and the name office. A lone "-" or an empty word counts as a name, and so does every
// word after "--".
Words Split(const std::vector<std::string>& args)
{
    Words words;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || word.size() < 2 || word.rfind("--", 0) != 0) {
            if (!optionsEnded && word.size() > 1 && word[0] == '-')
                throw UsageError{"unknown option: " + word};
            words.names.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else {
            words.options.push_back(word);
            if (TakesValue(word)) {
                // The next word is taken whatever it looks like, so "--host --user" makes "--user"
                // the host. This check lets ParseChanges step to the value without testing for the
                // end.
                if (i + 1 >= args.size())
                    throw UsageError{word + " needs a value"};
                words.options.push_back(args[++i]);
            }
        }
    }
    return words;
}

const std::string& OneName(const Words& words)
{
    if (words.names.size() != 1)
        throw UsageError{words.names.empty() ? "an account name is needed" : "only one account name is allowed"};
    return words.names.front();
}

// The name is checked first, so no path is built from an invalid one.
bool Exists(const std::string& name) { return IsValidAccountName(name) && IsPlainFile(AccountFilePath(name)); }

std::string NoSuchAccount(const std::string& name) { return "no account named \"" + name + "\""; }

// Works from left to right, so the last option wins: "--passive --no-passive" leaves passive
// false. An option not given leaves its field absent, while "--dir=" gives an empty text that Set
// writes over the old value.
Changes ParseChanges(const std::vector<std::string>& options)
{
    Changes changes;
    for (std::size_t i = 0; i < options.size(); ++i) {
        std::string option = options[i];
        std::optional<std::string> value;
        // Cuts at the first "=", so "--dir=a=b" gives the option --dir and the value "a=b".
        if (const std::size_t eq = option.find('='); eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
            if (!TakesValue(option))
                throw UsageError{"option " + option + " takes no value"};
        } else if (TakesValue(option)) {
            value = options[++i];
        }
        if (option == "--host")
            changes.host = value;
        else if (option == "--user")
            changes.user = value;
        else if (option == "--dir")
            changes.dir = value;
        else if (option == "--url")
            changes.url = value;
        else if (option == "--passive" || option == "--no-passive")
            changes.passive = option == "--passive";
        else if (option == "--secure" || option == "--no-secure")
            changes.secure = option == "--secure";
        else if (option == "--password-stdin")
            changes.passwordFromStdin = true;
        else if (option.rfind("--password", 0) == 0 || option == "--pass")
            throw UsageError{"a password is read only from standard input (--password-stdin): "
                             "on the command line other users could see it"};
        else
            throw UsageError{"unknown option: " + option};
    }
    return changes;
}

// At a terminal this reads one line with HiddenInput in scope; otherwise it takes the whole input,
// so line breaks inside it stay part of the password. Empty input gives an empty password.
std::string ReadPassword(AccountCommandIo& io)
{
    std::string password;
    if (io.inIsTerminal) {
        io.err << "Password: " << std::flush;
        {
            HiddenInput hidden;
            std::getline(io.in, password);
        }
        io.err << "\n";
    } else {
        password.assign(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
        // The line break that ends what echo or a here-string gives is no part of the password.
        if (!password.empty() && password.back() == '\n')
            password.pop_back();
        // Tested once the line feed is gone, so "abc" with CR LF becomes "abc", while of two line
        // feeds at the end one stays.
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
    }
    if (io.in.bad())
        throw Error("the password could not be read from standard input");
    return password;
}

void NoOptions(const Words& words)
{
    if (!words.options.empty())
        throw UsageError{"unknown option: " + words.options.front()};
}

int List(const Words& words, AccountCommandIo& io)
{
    NoOptions(words);
    if (!words.names.empty())
        throw UsageError{"list takes no name"};
    for (const std::string& name : ListAccountNames())
        io.out << name << "\n";
    return 0;
}

int Show(const Words& words, AccountCommandIo& io)
{
    bool showPassword = false;
    for (const std::string& option : words.options) {
        if (option != "--show-password")
            throw UsageError{"unknown option: " + option};
        showPassword = true;
    }
    const std::string& name = OneName(words);
    if (!Exists(name))
        throw Error(NoSuchAccount(name));
    const ServerAccount a = ReadAccount(name);
    // A fixed mask: it tells whether a password is set, not how long it is.
    const std::string password = showPassword || a.password.empty() ? a.password : "********";
    io.out << "name: " << a.name << "\n"
           << "host: " << a.host << "\n"
           << "user: " << a.user << "\n"
           << "password: " << password << "\n"
           << "passive: " << (a.passive ? "yes" : "no") << "\n"
           << "secure: " << (a.secure ? "yes" : "no") << "\n"
           << "dir: " << a.dir << "\n"
           << "url: " << a.url << "\n";
    return 0;
}

// Lays the given changes over the stored account and writes the whole account back; a name without
// a file starts from ServerAccount's defaults. Options and name are checked first, so no password
// is asked for when the command is wrong.
int Set(const Words& words, AccountCommandIo& io)
{
    const Changes changes = ParseChanges(words.options);
    const std::string& name = OneName(words);
    ListAccountNames(); // makes sure the account folder exists, as the door does at start
    ServerAccount account;
    account.name = name;
    if (Exists(name))
        account = ReadAccount(name);
    if (changes.host)
        account.host = *changes.host;
    if (changes.user)
        account.user = *changes.user;
    // Without --password-stdin the stored password is kept and standard input is left unread.
    if (changes.passwordFromStdin)
        account.password = ReadPassword(io);
    if (changes.passive)
        account.passive = *changes.passive;
    if (changes.secure)
        account.secure = *changes.secure;
    if (changes.dir)
        account.dir = *changes.dir;
    if (changes.url)
        account.url = *changes.url;
    WriteAccount(account);
    return 0;
}

int Remove(const Words& words, AccountCommandIo&)
{
    NoOptions(words);
    const std::string& name = OneName(words);
    if (!Exists(name))
        throw Error(NoSuchAccount(name));
    const std::string path = AccountFilePath(name);
    DeleteAccount(name);
    // Looks again after the deletion, so a file that is still there ends in exit code 1 instead of
    // passing for success.
    if (IsPlainFile(path))
        throw Error(path + " を削除できません");
    return 0;
}

} // namespace

std::string AccountUsageText()
{
    return "Usage: velmora account list\n"
           "       velmora account show NAME [--show-password]\n"
           "       velmora account set NAME [--host HOST[:PORT]] [--user USER] [--password-stdin]\n"
           "                                [--dir DIR] [--url URL] [--passive|--no-passive]\n"
           "                                [--secure|--no-secure]\n"
           "       velmora account remove NAME\n"
           "\n"
           "set creates the account or changes the given fields. The password is read from\n"
           "standard input only, never from the command line. show masks the password unless\n"
           "--show-password is given.\n";
}

// Help is answered only as the first word, and whatever follows it is ignored. Exceptions of types
// other than the two caught here go on to the caller.
int RunAccountCommand(const std::vector<std::string>& args, AccountCommandIo io)
{
    try {
        if (args.empty())
            throw UsageError{"account needs a subcommand"};
        const std::string& sub = args.front();
        if (sub == "--help" || sub == "-h" || sub == "help") {
            io.out << AccountUsageText();
            return 0;
        }
        // Runs before the subcommand is matched, so a bad option such as "-x" is reported ahead of
        // an unknown subcommand.
        const Words words = Split(std::vector<std::string>(args.begin() + 1, args.end()));
        if (sub == "list")
            return List(words, io);
        if (sub == "show")
            return Show(words, io);
        if (sub == "set")
            return Set(words, io);
        if (sub == "remove")
            return Remove(words, io);
        throw UsageError{"unknown account subcommand: " + sub};
    } catch (const UsageError& e) {
        io.err << "velmora: " << e.message << "\n" << AccountUsageText();
        return 2;
    } catch (const Error& e) {
        io.err << "velmora: " << e.what() << "\n";
        return 1;
    }
}

} // namespace velmora

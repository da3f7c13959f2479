/*
 * Tries out a stored account step by step and reports how far it got. Connect covers everything up
 * to the login, and the type of its exception tells what went wrong: the certificate, the login or
 * something else. The certificate facts are printed on failure too when there are any, so the
 * reader sees which steps had passed. What ReadAccount or CheckLoginBytes throws is not caught
 * here and reaches the caller.
 */
#include "app/commands/AccountCheck.h"

#include "accounts/AccountStore.h"
#include "app/commands/CertificateAdvice.h"
#include "app/commands/Options.h"
#include "app/upload/LoginCheck.h"
#include "net/LoginRefused.h"
#include "net/ftp/FtpClient.h"
#include "platform/Error.h"

#include <ostream>

namespace velmora {

namespace {

void PrintCertificate(const CertificateFacts& facts, std::ostream& out)
{
    std::string names;
    for (const std::string& name : facts.names)
        names += (names.empty() ? "" : ", ") + name;
    out << "subject: " << facts.subject << "\n"
        << "names: " << names << "\n"
        << "issuer: " << facts.issuer << "\n"
        << "not before: " << facts.notBefore << "\n"
        << "not after: " << facts.notAfter << "\n"
        << "sha256: " << facts.sha256 << "\n";
}

// Prints nothing when the client has no server certificate, as on a plain FTP connection. "ok"
// holds because a rejected certificate takes the CertificateError branch, which does not come
// through here.
void PrintAccepted(const FtpClient& client, std::ostream& out)
{
    if (!client.ServerCertificate())
        return;
    PrintCertificate(*client.ServerCertificate(), out);
    out << "verify: ok\n";
}

// FTP and FTP with explicit TLS, through the client an upload uses.
int CheckFtp(const ServerAccount& account, const LoginBytes& login, std::ostream& out, std::ostream& err)
{
    FtpClient client;
    client.SetHost(account.host);
    client.SetUser(login.user);
    client.SetPassword(login.password);
    client.SetPort(21);
    client.SetTls(account.secure ? FtpClient::Tls::Explicit : FtpClient::Tls::Off);
    client.SetTrust(TlsTrust{account.tlsName, account.tlsPin});
    // A secure account uses passive mode whatever its own flag says: routers that rewrite PORT
    // commands cannot read them in an encrypted control connection.
    client.SetPassive(account.secure || account.passive);
    try {
        client.Connect();
    } catch (const CertificateError& e) {
        PrintCertificate(e.facts(), out);
        // Flushed before err is written, so that the facts stand above the message when both
        // streams go to one terminal.
        out << "verify: " << ProblemText(e.problem()) << "\n" << std::flush;
        err << kMessagePrefix << e.what() << "\n" << CertificateAdvice(account.name, e);
        return 1;
    } catch (const LoginRefused& e) {
        PrintAccepted(client, out);
        // A refused login is a finding of the check and goes to out; other connection errors go to
        // err.
        out << "login: " << LoginRefusedMessage(account.name, e) << "\n";
        return 1;
    } catch (const Error& e) {
        PrintAccepted(client, out);
        err << kMessagePrefix << e.what() << "\n";
        return 1;
    }
    PrintAccepted(client, out);
    out << "login: ok\n";
    int status = 0;
    try {
        // A folder that cannot be entered sets the status to 1 but does not return early, so the
        // connection is still closed with Disconnect.
        client.ChangeDir(account.dir);
        out << "dir: ok\n";
    } catch (const Error& e) {
        out << "dir: " << e.what() << "\n";
        status = 1;
    }
    client.Disconnect();
    return status;
}

} // namespace

// ReadAccount fills login besides returning the account. The client is given the user and password
// from login, not those in the account, so the values checked here are the ones sent.
int CheckAccount(const std::string& name, std::ostream& out, std::ostream& err)
{
    LoginBytes login;
    const ServerAccount account = ReadAccount(name, &login);
    CheckLoginBytes(account.name, login.user, login.password);
    // The one protocol the store knows today; another protocol gets a check of its own here.
    return CheckFtp(account, login, out, err);
}

} // namespace velmora

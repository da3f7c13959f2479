/*
 * Checks an SFTP account step by step: host key, login, then folder. CheckSftpAccount activates
 * the account in a local state, connects, and prints one result line per step on out, stopping
 * when the connection fails. Advice on trusting a refused key goes to err.
 */
#include "app/commands/SftpCheck.h"

#include "app/commands/HostKeyHint.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Activation.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "net/LoginRefused.h"
#include "net/ssh/SftpTransport.h"
#include "platform/Error.h"

#include <ostream>

namespace velmora {

int CheckSftpAccount(const std::string& name, std::ostream& out, std::ostream& err)
{
    AccountInEffect state;
    // An unknown account is thrown and not printed, so the caller has to catch Error and report
    // it.
    if (!ActivateAccount(state, name))
        throw Error("アカウント「" + name + "」はありません");
    const AccountSnapshot account = state.snapshot();
    Transports clients;
    Transport& client = clients.For(account);
    int status = 0;
    try {
        try {
            client.Connect();
        } catch (const HostKeyError& e) {
            // Flushed before the hint is written to err, so the two keep their order when both go
            // to one terminal.
            out << "host key: " << e.presented().type << " " << e.presented().fingerprint << "\n"
                << "verify: " << e.what() << "\n"
                << std::flush;
            // The values are matched by position: kind, account, host, presented key, stored key.
            err << HostKeyHint({e.kind(), name, account.connection.host, e.presented(), e.stored()});
            clients.Disconnect();
            return 1;
        } catch (const Error& e) {
            // Without a presented key the server was never reached; with one, it was trusted and
            // the login failed.
            const auto presented = clients.sftp().PresentedHostKey();
            if (!presented) {
                out << "connect: " << e.what() << "\n";
                return 1;
            }
            // The cast gives null for other errors. Only a refused login gets the message that
            // names the account; the rest show their own text.
            const auto* refused = dynamic_cast<const LoginRefused*>(&e);
            out << "host key: " << presented->type << " " << presented->fingerprint << "\n"
                << "verify: ok\n"
                << "login: " << (refused ? LoginRefusedMessage(name, *refused) : e.what()) << "\n";
            return 1;
        }
        const auto presented = clients.sftp().PresentedHostKey();
        if (presented)
            out << "host key: " << presented->type << " " << presented->fingerprint << "\n";
        // Connect returned without throwing, so key and login have both passed. The flush shows
        // this before the folder step waits for the server.
        out << "verify: ok\n"
            << "login: ok\n"
            << std::flush;
        // A folder failure is caught here so that it only changes the status and still reaches the
        // ordinary Disconnect below.
        try {
            client.ChangeDir(account.active.dir);
            out << "dir: ok\n";
        } catch (const Error& e) {
            out << "dir: " << e.what() << "\n";
            status = 1;
        }
    } catch (...) {
        clients.Disconnect();
        throw;
    }
    clients.Disconnect();
    return status;
}

} // namespace velmora

#include "app/upload/UploadJob.h"

#include "app/upload/AccountInEffect.h"
#include "app/upload/LoginCheck.h"
#include "app/upload/RepeatedNames.h"
#include "app/upload/Transports.h"
#include "net/ConnectionLost.h"
#include "net/LoginRefused.h"
#include "net/Transport.h"
#include "net/tls/CertificateFacts.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace velmora {

namespace {

bool IsExistingFile(const std::string& path) { return IsPlainFile(path); }

std::uint64_t SizeOf(const std::string& path)
{
    const std::optional<FileStamp> stamp = StampOf(path);
    return stamp ? stamp->size : 0;
}

constexpr const char* kDirectNotice =
    "サーバーが一時ファイルの作成か名前の変更を受け付けないため、ファイルを直接その名前に書き込みました";

} // namespace

std::string ReconnectingText(int attempt, int of)
{
    return "再接続しています (" + std::to_string(attempt) + "/" + std::to_string(of) + ")";
}

void UploadJob::PutWithRetries(Transport& client, const AccountSnapshot& account, const std::string& path,
                               const std::string& name, const Transport::Progress& progress)
{
    // What the file looked like before it was sent: a file that differs afterwards is sent again
    // from its start, never continued.
    const std::optional<FileStamp> before = StampOf(path);
    std::uint64_t reached = 0;                           // of this file, on the server's side of the last loss
    std::uint64_t furthest = 0;                          // of this file, by the progress reported
    Transport::PutMode mode = Transport::PutMode::Fresh; // a part file left by another run is never continued
    int tries = 0;
    std::uint64_t shown = 0; // a resumed file's bar holds where it was until the file passes it
    const auto counting = [&](std::uint64_t sent, std::uint64_t size) {
        furthest = std::max(furthest, sent);
        if (progress)
            progress(std::max(sent, shown), size);
    };
    for (;;) {
        try {
            if (!client.Connected()) {
                client.Connect();
                client.ChangeDir(account.active.dir);
                if (m_status)
                    m_status({}); // connected again: the wait is over
            }
            client.Put(path, name, counting, mode);
            return;
        } catch (const ConnectionLost&) {
            // Another loss after the file moved on is a new loss with its own tries.
            if (furthest > reached) {
                reached = furthest;
                tries = 0;
            }
            if (tries >= m_retry.tries)
                throw;
        } catch (const LoginRefused&) {
            throw;
        } catch (const CertificateError&) {
            throw;
        } catch (const HostKeyError&) {
            throw;
        } catch (const Error&) {
            // A refusal on a sound connection, or a local fault: no new connection mends it. A
            // new connection that fails to come is another try, while there are tries.
            if (client.Connected() || tries == 0 || tries >= m_retry.tries)
                throw;
        }
        ++tries;
        if (m_status)
            m_status(ReconnectingText(tries, m_retry.tries));
        const std::size_t which = std::min<std::size_t>(static_cast<std::size_t>(tries - 1), m_retry.waits.size() - 1);
        if (m_retry.waits.empty() ? !m_transports.Pause({}) : !m_transports.Pause(m_retry.waits[which]))
            throw Error("切断されたため中止しました");
        client.Disconnect();
        mode = before && StampOf(path) == before ? Transport::PutMode::Resume : Transport::PutMode::Fresh;
        shown = mode == Transport::PutMode::Resume ? furthest : 0;
    }
}

UploadJob::UploadJob(Transports& transports, const AccountInEffect& account)
    : m_transports(transports), m_account(account)
{
}

UploadResult UploadJob::Run(const std::vector<std::string>& drop, const Progress& progress,
                            const ConnectedChanged& connectedChanged)
{
    // No file of the drop may replace another of it on the server.
    std::vector<std::string> repeated;
    const std::vector<std::string> paths = WithoutRepeatedNames(drop, repeated);
    UploadResult result;
    Transport* used = nullptr;
    bool safeReplace = false;
    m_transports.Arm();
    try {
        // One snapshot of the account: a switch during the upload never mixes two accounts'
        // host, credentials, protocol and directory on one connection.
        const AccountSnapshot account = m_account.snapshot();
        result.account = account.active.name;
        CheckLoginBytes(account.active.name, account.connection.user, account.connection.password);
        Transport& client = m_transports.For(account);
        used = &client;
        safeReplace = account.active.safeReplace;
        try {
            client.Connect();
        } catch (const HostKeyError& e) {
            result.hostKey = HostKeyQuestion{e.kind(),      account.active.name, account.connection.host,
                                             e.presented(), e.stored(),          paths};
            throw;
        }
        if (connectedChanged)
            connectedChanged(true);

        client.ChangeDir(account.active.dir);

        const std::size_t count = paths.size();
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (IsExistingFile(paths[i]))
                total += SizeOf(paths[i]);
        std::uint64_t done = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& path = paths[i];
            if (!IsExistingFile(path)) // missing now, or a folder: folders are never entered
                continue;
            const std::string name = OwnName(path);
            m_transports.RereadPassive(m_account.passive());
            std::uint64_t fileSize = 0;
            PutWithRetries(client, account, path, name, [&](std::uint64_t sent, std::uint64_t size) {
                fileSize = size;
                if (progress)
                    progress(done + sent, std::max(total, done + size));
            });
            done += fileSize;
            result.storedFiles.push_back(path);
            if (m_account.copyOption())
                result.addressText += m_account.url() + name + "\r\n";
        }
    } catch (const CertificateError& e) {
        result.message = e.what();
        result.certificate = e;
        result.dropped = paths; // refused at connect: nothing of it was stored
    } catch (const LoginRefused& e) {
        result.message = LoginRefusedMessage(result.account, e);
    } catch (const Error& e) {
        result.message = e.what();
    } catch (const std::exception& e) {
        result.message = e.what();
    }
    // Said before the connection goes, which forgets it.
    if (used && safeReplace && used->WritingDirect()) {
        result.notice = kDirectNotice;
        if (!result.message.empty())
            result.message += " (" + result.notice + ")";
    }
    m_transports.Disconnect();
    if (connectedChanged)
        connectedChanged(false);
    if (!repeated.empty())
        result.message += (result.message.empty() ? "" : "\n") + RepeatedNamesMessage(repeated);
    result.ok = result.message.empty();
    return result;
}

} // namespace velmora

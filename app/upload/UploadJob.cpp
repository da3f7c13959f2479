#include "app/upload/UploadJob.h"

#include "app/upload/AccountInEffect.h"
#include "app/upload/LoginCheck.h"
#include "app/upload/RepeatedNames.h"
#include "app/upload/Transports.h"
#include "net/LoginRefused.h"
#include "net/Transport.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <filesystem>

namespace velmora {

namespace {

bool IsExistingFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::uint64_t SizeOf(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

} // namespace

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
    try {
        // One snapshot of the account: a switch during the upload never mixes two accounts'
        // host, credentials, protocol and directory on one connection.
        const AccountSnapshot account = m_account.snapshot();
        result.account = account.active.name;
        CheckLoginBytes(account.active.name, account.connection.user, account.connection.password);
        Transport& client = m_transports.For(account);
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
            client.Put(path, name, [&](std::uint64_t sent, std::uint64_t size) {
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
    m_transports.Disconnect();
    if (connectedChanged)
        connectedChanged(false);
    if (!repeated.empty())
        result.message += (result.message.empty() ? "" : "\n") + RepeatedNamesMessage(repeated);
    result.ok = result.message.empty();
    return result;
}

} // namespace velmora

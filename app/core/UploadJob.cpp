/*
 * Sends one drop over the given client and reports the outcome in an UploadResult. Run sets up the
 * client from an account snapshot, connects, enters the directory, adds up the file sizes for the
 * progress total and stores the files one after another. A caught exception becomes the result's
 * message, and the entries of files stored before it stay in the result. The disconnect comes
 * after the handlers, so it follows both outcomes.
 */
#include "app/core/UploadJob.h"

#include "app/core/AccountInEffect.h"
#include "app/core/LoginCheck.h"
#include "net/FtpClient.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <filesystem>

namespace velmora {

namespace {

// The error_code form makes a path that cannot be examined count as no file instead of throwing.
bool IsExistingFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// A size that cannot be read counts as 0; the progress total is raised later if the file proves
// larger.
std::uint64_t SizeOf(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

} // namespace

UploadJob::UploadJob(FtpClient& client, const AccountInEffect& account) : m_client(client), m_account(account) {}

UploadResult UploadJob::Run(const std::vector<std::string>& paths, const Progress& progress,
                            const ConnectedChanged& connectedChanged)
{
    UploadResult result;
    try {
        // One snapshot of the account: a switch during the upload never mixes two accounts'
        // host, credentials, TLS flag and directory on one connection.
        const AccountSnapshot account = m_account.snapshot();
        const bool secure = account.active.secure;
        result.account = account.active.name;
        CheckLoginBytes(account.active.name, account.connection.user, account.connection.password);
        m_client.SetTls(secure ? FtpClient::Tls::Explicit : FtpClient::Tls::Off);
        m_client.SetTrust(account.active.trust);
        m_client.SetHost(account.connection.host);
        m_client.SetUser(account.connection.user);
        m_client.SetPassword(account.connection.password);
        m_client.SetPort(21);
        // TLS goes with passive mode here; the account's flag decides only for plain connections.
        // The same rule is applied again before each file.
        m_client.SetPassive(secure || account.connection.passive);
        m_client.Connect();
        if (connectedChanged)
            connectedChanged(true);

        m_client.ChangeDir(account.active.dir);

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
            m_client.SetPassive(secure || m_account.passive());
            // Keeps the size Put last reported, which then moves done forward. With total 100,
            // done 60 and a file grown from 40 to 70 bytes, the max reports a total of 130, so the
            // bytes sent do not pass it.
            std::uint64_t fileSize = 0;
            m_client.Put(path, name, [&](std::uint64_t sent, std::uint64_t size) {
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
    } catch (const Error& e) {
        result.message = e.what();
    } catch (const std::exception& e) {
        result.message = e.what();
    }
    m_client.Disconnect();
    // Also called when connecting failed, so false can arrive without a true before it.
    if (connectedChanged)
        connectedChanged(false);
    result.ok = result.message.empty();
    return result;
}

} // namespace velmora

/*
 * Streams a local file to the server in blocks, pairing each reply with its request by id.
 * UploadFile opens the remote file, then alternates between filling a window of unanswered WRITEs
 * and taking replies, until the data ends or a block fails and the window has drained. A refused
 * block or a local read error is reported only after CLOSE, while an abort or a mismatched reply
 * throws at once. Refusals carry the status text and the server's own words, shortened by
 * ServerWords.
 */
#include "net/ssh/SftpUpload.h"

#include "net/Transport.h"
#include "net/ssh/SftpChannel.h"
#include "platform/Error.h"
#include "platform/PrintableText.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace velmora {

namespace {

// 32 KiB of data per WRITE is what every server takes; 64 of them in flight keep the server's
// window (2 MiB for OpenSSH) full on a fast link without a round trip per block.
constexpr std::uint32_t kBlock = 32 * 1024;
constexpr std::size_t kInFlight = 64;

std::string Describe(const sftp::Reply& reply)
{
    std::string text = sftp::StatusText(reply.status);
    const std::string words = ServerWords(reply.message);
    if (!words.empty())
        text += " (" + words + ")";
    return text;
}

} // namespace

std::string ServerWords(const std::string& message)
{
    std::string out = PrintableText(message);
    if (out.size() > 200) {
        std::size_t cut = 200;
        // out[cut] is the first byte dropped; while it is a UTF-8 continuation byte, the cut would
        // split a character. With a three-byte character at 199 to 201, cut moves from 200 to 199
        // and the whole character goes.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut; // never half a character
        out.resize(cut);
    }
    return out;
}

void UploadFile(SftpChannel& channel, const ReadOnlyFile& file, const std::string& localPath,
                const std::string& remotePath, const std::string& name, std::uint64_t offset, std::uint64_t total,
                std::chrono::milliseconds idle, const Transport::Progress& progress,
                const std::function<bool()>& aborted)
{
    Deadline deadline(idle);
    const std::uint32_t openId = channel.NextId();
    // Starting at 0 creates or empties the file. A resume sends OpenWrite alone, since truncating
    // would destroy the bytes before offset that it builds on.
    const sftp::Reply opened =
        channel.Call(sftp::Builder(sftp::Open)
                         .U32(openId)
                         .Str(remotePath)
                         .U32(offset == 0 ? sftp::OpenWrite | sftp::OpenCreate | sftp::OpenTruncate : sftp::OpenWrite)
                         .U32(0) // no attributes: the server's defaults
                         .Finish(),
                     openId, deadline);
    // A successful OPEN is answered with a handle, so a status here counts as a refusal whatever
    // its code.
    if (opened.type == sftp::Status)
        throw SftpOpenRefused("サーバーが \"" + name + "\" の保存を受け付けませんでした: " + Describe(opened));
    if (opened.type != sftp::Handle)
        throw Error("サーバーの SFTP 応答が正しくありません (OPEN)");
    const std::string handle = opened.handle;

    if (progress)
        progress(std::min(offset, total), total);
    if (aborted())
        throw Error("転送は切断により中止されました");

    const std::size_t header = sftp::WriteHeaderSize(handle);
    // File data is read in right behind the space for the header, so both go out as one contiguous
    // packet. The header's size depends only on the handle and stays the same for the whole
    // transfer.
    std::vector<char> buffer(header + kBlock);
    // Request id to the number of data bytes it carries, for WRITEs not yet answered.
    std::unordered_map<std::uint32_t, std::uint32_t> inFlight;
    // Trails offset: offset counts what was read and sent, confirmed what the server has answered.
    std::uint64_t confirmed = offset;
    bool endOfFile = false;
    std::string failure; // the server's first refusal of a block
    std::string readError;

    // Settles one reply. Replies may come in any order, hence the lookup by id. A refused block is
    // added to confirmed too, but progress stops at the first failure, so that sum is never shown.
    const auto take = [&](const sftp::Reply& reply) {
        const auto it = inFlight.find(reply.id);
        if (it == inFlight.end() || reply.type != sftp::Status)
            throw Error("サーバーの SFTP 応答が要求と合いません (WRITE)");
        if (reply.status != sftp::Ok && failure.empty())
            failure = Describe(reply);
        confirmed += it->second;
        inFlight.erase(it);
        if (failure.empty() && progress)
            progress(std::min(confirmed, total), total);
        if (aborted())
            throw Error("転送は切断により中止されました");
    };

    while (true) {
        // After a failure or at the end of the file nothing new is sent, but the outer loop still
        // collects the outstanding replies, so that none is left to be mistaken for the answer to
        // CLOSE.
        while (!endOfFile && failure.empty() && readError.empty() && inFlight.size() < kInFlight) {
            const std::optional<std::size_t> n = file.ReadAt(offset, buffer.data() + header, kBlock, readError);
            if (!n)
                break;
            if (*n == 0) {
                endOfFile = true;
                break;
            }
            const std::uint32_t id = channel.NextId();
            sftp::PutWriteHeader(buffer.data(), id, handle, offset, static_cast<std::uint32_t>(*n));
            channel.Send(buffer.data(), header + *n, deadline);
            inFlight.emplace(id, static_cast<std::uint32_t>(*n));
            offset += *n;
            while (auto reply = channel.Receive(deadline, false))
                take(*reply);
        }
        if (inFlight.empty())
            break;
        take(*channel.Receive(deadline));
    }

    // Sent after a failure as well, so that the server can release the handle; the errors are then
    // reported in order of cause, local reading first.
    const std::uint32_t closeId = channel.NextId();
    const sftp::Reply closed =
        channel.Call(sftp::Builder(sftp::Close).U32(closeId).Str(handle).Finish(), closeId, deadline);
    if (!readError.empty())
        throw Error(localPath + " を読めません: " + readError);
    if (!failure.empty())
        throw SftpRefusal("\"" + name + "\" の転送に失敗しました: " + failure);
    if (closed.type != sftp::Status)
        throw Error("サーバーの SFTP 応答が正しくありません (CLOSE)");
    if (closed.status != sftp::Ok)
        throw SftpRefusal("\"" + name + "\" の保存を完了できませんでした: " + Describe(closed));
    // A file cut below what was sent is no true copy of anything it held.
    const std::optional<std::uint64_t> size = file.CurrentSize();
    if (!size || *size < offset)
        throw Error(localPath + " が送信中に短くなったため、\"" + Transport::PublishedName(name) +
                    "\" は正しく送れていません");
}

} // namespace velmora

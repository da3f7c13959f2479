#pragma once

#include "net/Transport.h"
#include "platform/Error.h"
#include "platform/ReadOnlyFile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

class SftpChannel;

// A refusal by the server (a status reply): the session itself is still sound.
class SftpRefusal : public Error {
public:
    using Error::Error;
};

// The server refused to open the file for writing (the first step of a transfer).
class SftpOpenRefused : public SftpRefusal {
public:
    using SftpRefusal::SftpRefusal;
};

// The server's words of a status reply, for a message: made printable, kept short.
std::string ServerWords(const std::string& message);

// Stores the open local file as `remotePath` from byte `offset` on (0: replacing a file
// there; else writing on into the file the server holds): OPEN, WRITE requests
// pipelined (many in flight; each block is read from the file just before it is sent, so memory
// does not grow with the file), CLOSE. Sends to the end of the file as it is while being read.
// `name` names the file in messages, `localPath` the local one. `aborted` is asked after each
// progress call. Throws SftpRefusal when the server refuses the file; Error otherwise.
void UploadFile(SftpChannel& channel, const ReadOnlyFile& file, const std::string& localPath,
                const std::string& remotePath, const std::string& name, std::uint64_t offset, std::uint64_t total,
                std::chrono::milliseconds idle, const Transport::Progress& progress,
                const std::function<bool()>& aborted);

} // namespace velmora

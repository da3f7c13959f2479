#pragma once

#include "app/upload/UploadJob.h"

#include <cstddef>
#include <ctime>
#include <string>

namespace velmora {

// The door's tooltip texts, the same on every system. `now` is the clock time the door shows
// ("HH:mm:ss", ClockText).

std::string ClockText(std::time_t moment);

// A successful drop: "N ファイルをアップロードしました（now）", then the notice and the history
// file's refusal, each on a line of its own.
std::string UploadDoneText(const UploadResult& result, const std::string& now);

// A message shown at the door: the message, then the time on the next line.
std::string AtDoorText(const std::string& message, const std::string& now);

// A recent upload's address copied again.
std::string CopiedAgainText(const std::string& address, const std::string& now);

// Why drops that waited for a trust question were not sent.
enum class NotSentReason { Cancelled, ServerSwitched, AccountUnreadable };
std::string NotSentText(NotSentReason reason, std::size_t files, const std::string& account);

// The account folder's completion sound, "ding.wav" under any letter case, as a full path
// (`accountDir` ends in "/"); empty when it has none.
std::string FindDing(const std::string& accountDir);

} // namespace velmora

/*
 * Builds the Japanese texts shown at the door and finds the completion sound. The text functions
 * take the time as a ready string, normally from ClockText, so their result depends on their
 * arguments alone. FindDing is the one that looks at the disk.
 */
#include "app/upload/DoorTexts.h"

#include "platform/FileSystem.h"
#include "platform/LocalTime.h"

#include <cstdio>
#include <optional>

namespace velmora {

std::string ClockText(std::time_t moment)
{
    const LocalTime local = ToLocalTime(moment);
    // Three two-digit fields, two colons and the terminator take 9 of the 16 bytes; snprintf would
    // cut a longer result, not overrun.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.hour, local.minute, local.second);
    return text;
}

std::string UploadDoneText(const UploadResult& result, const std::string& now)
{
    std::string text = std::to_string(result.storedFiles.size()) + " ファイルをアップロードしました（" + now + "）";
    if (!result.notice.empty())
        text += "\n" + result.notice;
    if (!result.historyError.empty())
        text += "\n" + result.historyError;
    return text;
}

std::string AtDoorText(const std::string& message, const std::string& now) { return message + "\n" + now; }

std::string CopiedAgainText(const std::string& address, const std::string& now)
{
    return address + " をクリップボードにコピーしました（" + now + "）";
}

std::string NotSentText(NotSentReason reason, std::size_t files, const std::string& account)
{
    const std::string count = std::to_string(files);
    switch (reason) {
    case NotSentReason::Cancelled:
        return "確認がキャンセルされたため、" + count + " ファイルはアップロードしていません";
    case NotSentReason::ServerSwitched:
        return "サーバーが切り替わったため、" + count + " ファイルはアップロードしていません";
    case NotSentReason::AccountUnreadable:
        // Falls to the return after the switch, which also covers a value outside the enumerators.
        break;
    }
    return "アカウント「" + account + "」を読めなかったため、" + count + " ファイルはアップロードしていません";
}

std::string FindDing(const std::string& accountDir)
{
    // Account folders often come from systems whose file names ignore letter case.
    std::string folder = accountDir;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::optional<std::string> entry = FindEntryNoCase(folder, "ding.wav");
    // A folder can carry the name too, so the match must also be a plain file. The path uses the
    // entry's spelling as returned, not the one searched for.
    if (!entry || !IsPlainFile(folder + *entry))
        return {};
    return folder + *entry;
}

} // namespace velmora

/*
 * Refuses a login whose bytes would break an FTP command line, looking at the user name before the
 * password.
 */
#include "app/upload/LoginCheck.h"

#include "platform/Error.h"

namespace velmora {
namespace {

bool BreaksCommand(const std::string& bytes)
{
    // The length 3 is needed: without it the string would end at the NUL, and NUL would not be
    // searched for.
    return bytes.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

void CheckLoginBytes(const std::string& accountName, const std::string& user, const std::string& password)
{
    // The message names the field, never its value.
    const char* field = BreaksCommand(user) ? "ユーザー名" : BreaksCommand(password) ? "パスワード" : nullptr;
    if (field)
        throw Error("アカウント「" + accountName + "」の" + field +
                    "に改行または NUL 文字が含まれているため、サーバーに送れません");
}

} // namespace velmora

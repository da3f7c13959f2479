/*
 * Checks a name for line breaks and NUL before picking its encoding, so the check covers both the
 * text passed through unchanged and the text converted afterwards.
 */
#include "net/ftp/RemoteName.h"

#include "platform/Error.h"
#include "platform/TextEncoding.h"

namespace velmora {

std::string EncodeRemoteName(const std::string& utf8, bool serverUtf8, const std::string& what)
{
    for (char c : utf8)
        if (c == '\r' || c == '\n' || c == '\0')
            throw Error(what + " に改行などの使えない文字があります");
    if (serverUtf8)
        return utf8;
    const std::optional<std::string> ansi = Utf8ToAnsi(utf8);
    if (!ansi)
        throw Error(what + " \"" + utf8 + "\" は Shift-JIS で表せない文字を含みます");
    return *ansi;
}

} // namespace velmora

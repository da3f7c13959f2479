/*
 * Turns a UTF-8 name into the bytes sent to the server, either unchanged or as CP932.
 */
#include "net/RemoteName.h"

#include "platform/Error.h"

#include <cerrno>
#include <iconv.h>

namespace velmora {

namespace {

std::string ToShiftJis(const std::string& utf8, const std::string& what)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Error("Shift-JIS への変換を用意できません");
    // No input byte yields more than two output bytes, so the buffer cannot run out.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // A positive result counts characters replaced by a near match; these fail too, or the file
    // would get another name.
    if (rc == static_cast<std::size_t>(-1) || rc != 0)
        throw Error(what + " \"" + utf8 + "\" は Shift-JIS で表せない文字を含みます");
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

std::string EncodeRemoteName(const std::string& utf8, bool serverUtf8, const std::string& what)
{
    // A line break would end the command early and make the rest a new one.
    for (char c : utf8)
        if (c == '\r' || c == '\n' || c == '\0')
            throw Error(what + " に改行などの使えない文字があります");
    return serverUtf8 ? utf8 : ToShiftJis(utf8, what);
}

} // namespace velmora

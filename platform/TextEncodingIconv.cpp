// POSIX form of the text conversion: the C library's iconv with the CP932 table.
#include "platform/TextEncoding.h"

#include "platform/Error.h"

#include <cerrno>
#include <iconv.h>

namespace velmora {
namespace {

constexpr const char* kAnsiCodePage = "CP932";

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw Error(std::string("文字コード変換 ") + from + " → " + to + " を使えません");
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns errno of the stop (0 when all input was taken).
    int Convert(std::string_view& in, std::string& out)
    {
        char buffer[1024];
        while (!in.empty()) {
            char* src = const_cast<char*>(in.data());
            size_t srcLeft = in.size();
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            const int error = rc == static_cast<size_t>(-1) ? errno : 0;
            out.append(buffer, static_cast<size_t>(dst - buffer));
            in.remove_prefix(in.size() - srcLeft);
            if (error != 0 && error != E2BIG)
                return error;
        }
        return 0;
    }

private:
    iconv_t m_cd;
};

} // namespace

std::optional<std::string> Utf8ToAnsi(std::string_view utf8)
{
    Converter converter(kAnsiCodePage, "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    if (converter.Convert(utf8, out) != 0)
        return std::nullopt;
    return out;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    Converter converter("UTF-8", kAnsiCodePage);
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 2);
    while (!ansi.empty()) {
        if (converter.Convert(ansi, out) == 0)
            break;
        // EILSEQ or EINVAL (a lead byte at the end): one replacement character, then go on.
        out += "\xEF\xBF\xBD";
        ansi.remove_prefix(1);
    }
    return out;
}

} // namespace velmora

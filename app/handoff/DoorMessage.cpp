// The message of the hand-off and the names of its socket: the same on every platform.
#include "app/handoff/DoorHandOff.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace velmora {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Why path cannot travel in a message; empty when it can.
std::string PathFault(std::string_view path)
{
    if (path.empty())
        return "空のパスがあります";
    if (path.size() > kMaxOpenPathBytes)
        return "パスが長すぎます";
    if (path.find('\0') != std::string_view::npos)
        return "パスに NUL 文字があります";
    if (!IsAbsolutePath(path))
        return "絶対パスではありません";
    if (!IsUtf8(path))
        return "パスが UTF-8 ではありません";
    return "";
}

// 64-bit FNV-1a: a short stable name for a folder's path.
std::string PathHash(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

OpenMessage Refuse(std::string why)
{
    OpenMessage message;
    message.refusal = std::move(why);
    return message;
}

} // namespace

std::string EncodeOpenMessage(const std::vector<std::string>& paths)
{
    if (paths.size() > kMaxOpenPaths)
        throw Error("一度に渡せるファイルは " + std::to_string(kMaxOpenPaths) + " 個までです");
    std::string message(kOpenHeader);
    message += std::to_string(paths.size());
    message += '\n';
    for (const std::string& path : paths) {
        if (const std::string fault = PathFault(path); !fault.empty())
            throw Error(path + ": " + fault);
        message += path;
        message += '\0';
    }
    message += kOpenEnd;
    if (message.size() > kMaxOpenMessageBytes)
        throw Error("渡すファイルのパスが長すぎます (合計 " + std::to_string(kMaxOpenMessageBytes) + " バイトまで)");
    return message;
}

OpenMessage ParseOpenMessage(std::string_view bytes)
{
    if (bytes.size() > kMaxOpenMessageBytes)
        return Refuse("メッセージが長すぎます");
    if (bytes.substr(0, kOpenHeader.size()) != kOpenHeader)
        return Refuse("見出しが違います");
    bytes.remove_prefix(kOpenHeader.size());

    const std::size_t countEnd = bytes.find('\n');
    if (countEnd == std::string_view::npos || countEnd == 0 || countEnd > 5)
        return Refuse("ファイルの数がありません");
    const std::string_view countText = bytes.substr(0, countEnd);
    if (countText.size() > 1 && countText.front() == '0')
        return Refuse("ファイルの数の形が違います");
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    if (error != std::errc() || end != countText.data() + countText.size())
        return Refuse("ファイルの数の形が違います");
    if (count > kMaxOpenPaths)
        return Refuse("ファイルが多すぎます");
    bytes.remove_prefix(countEnd + 1);

    OpenMessage message;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t nul = bytes.find('\0');
        if (nul == std::string_view::npos)
            return Refuse("パスが途中で終わっています");
        const std::string_view path = bytes.substr(0, nul);
        if (const std::string fault = PathFault(path); !fault.empty())
            return Refuse(fault);
        message.paths.emplace_back(path);
        bytes.remove_prefix(nul + 1);
    }
    if (bytes != kOpenEnd)
        return Refuse("終わりの印がないか、その後に余分なデータがあります");
    message.ok = true;
    return message;
}

std::string DoorSocketPath(const std::string& runtimeFolder, const std::string& configDir)
{
    return runtimeFolder + "door-" + PathHash(configDir) + ".sock";
}

std::string DoorLockPath(const std::string& runtimeFolder, const std::string& configDir)
{
    return runtimeFolder + "door-" + PathHash(configDir) + ".lock";
}

} // namespace velmora

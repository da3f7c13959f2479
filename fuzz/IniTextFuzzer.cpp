// The INI parser reads account and settings files that users carry between machines and edit by
// hand. Whatever the file, reading finds at most one value per key and cuts it whole, and setting
// a key changes only that key: afterwards the key reads as the new value and every other key of
// the sections reads as before.
//
// Input: the file's bytes.

#include "fuzz/FuzzCheck.h"
#include "platform/IniText.h"
#include "platform/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool IsValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    const std::string file(reinterpret_cast<const char*>(data), size);
    const char* const sections[] = {"Account", "General", "\x83\x5D"};
    const char* const keys[] = {"host", "id", "pass", "WindowLeft", "\x83\x5D"};
    for (const char* section : sections) {
        for (const char* key : keys) {
            const auto value = ini::FindValue(file, section, key);
            if (value) {
                const std::string_view cut = ini::CutValue(*value);
                FUZZ_CHECK(cut.size() <= ini::kMaxValueBytes && cut == std::string_view(*value).substr(0, cut.size()));
                FUZZ_CHECK(cut.size() == value->size() || cut.size() + 1 >= ini::kMaxValueBytes);
                // A double-byte character is kept whole or left out whole.
                for (std::size_t i = 0; i < cut.size();) {
                    i += IsAnsiLeadByte(static_cast<unsigned char>(cut[i])) && i + 1 < value->size() ? 2 : 1;
                    FUZZ_CHECK(i <= cut.size());
                }
                FUZZ_CHECK(IsValidUtf8(AnsiToUtf8(cut)));
            }
        }
    }
    const std::string changed = ini::SetValue(file, "Account", "host", "new value");
    FUZZ_CHECK(ini::FindValue(changed, "Account", "host") == std::string("new value"));
    for (const char* section : sections)
        for (const char* key : keys)
            if (!(ini::NamesEqual(section, "Account") && ini::NamesEqual(key, "host")))
                FUZZ_CHECK(ini::FindValue(changed, section, key) == ini::FindValue(file, section, key));
    return 0;
}

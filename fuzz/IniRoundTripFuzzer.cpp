// Writing one key must be read back, and must leave every other key of the file as it was:
// account files hold keys of other programs and the user's own lines.
//
// Input: "section NUL key NUL value NUL other-section NUL other-key NUL file". Names and values
// the writer refuses (IsValidName, IsValidValue) are skipped, as the writer's callers are told.

#include "fuzz/FuzzCheck.h"
#include "platform/IniText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string_view Take(std::string_view& rest)
{
    const std::size_t nul = rest.find('\0');
    const std::string_view part = rest.substr(0, nul);
    rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
    return part;
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        lines.push_back(text.substr(0, lf));
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora::ini;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view section = Take(rest);
    const std::string_view key = Take(rest);
    const std::string_view value = Take(rest);
    const std::string_view otherSection = Take(rest);
    const std::string_view otherKey = Take(rest);
    const std::string_view file = rest;
    if (!IsValidName(section) || !IsValidName(key) || !IsValidValue(value))
        return 0;

    const std::string written = SetValue(file, section, key, value);
    // Read back as a reader reads the same line in a file of its own (blanks and quotes around
    // a value are the format's, not the value's).
    const std::string alone =
        "[" + std::string(section) + "]\r\n" + std::string(key) + "=" + std::string(value) + "\r\n";
    const std::optional<std::string> expected = FindValue(alone, section, key);
    FUZZ_CHECK(expected.has_value());
    FUZZ_CHECK(FindValue(written, section, key) == expected);

    // Writing the same value again changes nothing.
    FUZZ_CHECK(SetValue(written, section, key, value) == written);

    // Any other key keeps its value.
    if (!(NamesEqual(section, otherSection) && NamesEqual(key, otherKey)))
        FUZZ_CHECK(FindValue(written, otherSection, otherKey) == FindValue(file, otherSection, otherKey));

    // Every line of the file but one (the key's own, or a last line that gets its line end)
    // stays byte for byte, in its order.
    const auto a = Lines(file);
    const auto b = Lines(written);
    std::size_t front = 0;
    while (front < a.size() && front < b.size() && a[front] == b[front])
        ++front;
    std::size_t back = 0;
    while (back < a.size() - front && back < b.size() - front && a[a.size() - 1 - back] == b[b.size() - 1 - back])
        ++back;
    FUZZ_CHECK(a.size() - front - back <= 1);
    return 0;
}

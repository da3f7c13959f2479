#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// Existing INI files (their Shift-JIS bytes) in which a writer sets keys of `section`, for
// comparing two ways of writing. `k1`..`k3` are names of keys the writer sets; nothing for a
// missing file.
struct IniSample {
    const char* what;
    std::optional<std::string> bytes;
};

inline std::vector<IniSample> IniSamples(const std::string& section, const std::string& k1, const std::string& k2,
                                         const std::string& k3)
{
    std::string lowerSection = section, upperK2 = k2;
    for (char& c : lowerSection)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upperK2)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string s = "[" + section + "]\r\n";
    return {
        {"no file", std::nullopt},
        {"empty file", std::string()},
        {"only another section", "[Other]\r\n" + k1 + "=elsewhere\r\n"},
        {"every key, in another order", s + k3 + "=c\r\n" + k2 + "=b\r\n" + k1 + "=a\r\n"},
        {"unknown keys and comments between", "; made by hand\r\n" + s + "unknown=1\r\n" + k1 +
                                                  "=old\r\n; a comment\r\n\r\nzzz=\x93\xfa\x96\x7b\r\n"
                                                  "[Other]\r\n" +
                                                  k2 + "=not ours\r\n"},
        {"some keys missing, a section after", s + k2 + "=only this\r\n[Next]\r\nx=y\r\n"},
        {"other letter case, blanks and quotes",
         "[" + lowerSection + "]\r\n " + upperK2 + " = \"q\"\r\n" + k1 + "=\r\n"},
        {"LF lines, no final line end", s + k1 + "=old\n" + "x=1"},
        {"section twice", s + k1 + "=first\r\n[Other]\r\n" + s + k1 + "=second\r\n"},
        {"section without keys at the end", "[Other]\r\na=b\r\n[" + section + "]"},
    };
}

} // namespace velmora::test

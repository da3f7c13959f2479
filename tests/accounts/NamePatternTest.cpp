// Name patterns: what is refused when an account is saved, and what each token gives, with a
// fixed clock and a fixed random source.
#include "accounts/NamePattern.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace velmora {
namespace {

// 2026-03-07 09:05:02, and random bytes 252 to 255 (which would favour the first characters, so
// they are not used), then 0, 1, 2, ... (a, b, c, ...).
NameSources FixedSources()
{
    return NameSources{[] { return LocalTime{2026, 3, 7, 9, 5, 2}; },
                       [next = 252u](unsigned char* bytes, std::size_t size) mutable {
                           for (std::size_t i = 0; i < size; ++i)
                               bytes[i] = static_cast<unsigned char>(next++ % 256);
                       }};
}

struct Expansion {
    const char* pattern;
    const char* ownName;
    const char* stored;
};

class NamePatternExpansion : public testing::TestWithParam<Expansion> {};

TEST_P(NamePatternExpansion, GivesTheStoredName)
{
    const Expansion& e = GetParam();
    EXPECT_EQ(NamePatternProblem(e.pattern), "");
    EXPECT_EQ(ExpandNamePattern(e.pattern, e.ownName, FixedSources()), e.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, NamePatternExpansion,
    testing::Values(Expansion{"", "写真 1.png", "写真 1.png"}, // empty: the own name
                    Expansion{"{name}", "report.pdf", "report.pdf"},
                    Expansion{"{stem}-{random:6}{ext}", "report.pdf", "report-abcdef.pdf"},
                    Expansion{"{stem}_{date}_{time}{ext}", "a.tar.gz", "a.tar_20260307_090502.gz"},
                    Expansion{"{random}", "x", "abcdefgh"}, Expansion{"{random:4}", "x", "abcd"},
                    Expansion{"{random:32}", "x", "abcdefghijklmnopqrstuvwxyz012345"},
                    Expansion{"{stem}|{ext}", "Makefile", "Makefile|"}, // no extension: empty
                    Expansion{"{stem}|{ext}", ".profile", ".profile|"}, // a leading dot is the stem's
                    Expansion{"{stem}|{ext}", ".config.bak", ".config|.bak"}, Expansion{"{stem}|{ext}", "a.", "a|."},
                    Expansion{"{stem}|{ext}", "...", "...|"}, Expansion{"shot-{name}", "写真.png", "shot-写真.png"},
                    Expansion{"fixed.png", "a.jpg", "fixed.png"}, // one name for every file
                    Expansion{"{name}}", "a", "a}"}));            // a lone "}" is text

struct Refusal {
    const char* pattern;
    const char* named; // what the message must name
};

class NamePatternRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(NamePatternRefusal, NamesWhatIsWrong)
{
    const Refusal& r = GetParam();
    const std::string problem = NamePatternProblem(r.pattern);
    EXPECT_NE(problem.find(r.named), std::string::npos) << problem;
    EXPECT_THROW(ExpandNamePattern(r.pattern, "a.png", FixedSources()), Error);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, NamePatternRefusal,
    testing::Values(Refusal{"{stem}-{rnd}{ext}", "「{rnd}」"}, Refusal{"{NAME}", "「{NAME}」"},
                    Refusal{"{random:3}", "「{random:3}」"}, Refusal{"{random:33}", "「{random:33}」"},
                    Refusal{"{random:}", "「{random:}」"}, Refusal{"{random:-5}", "「{random:-5}」"},
                    Refusal{"{random:100}", "「{random:100}」"}, Refusal{"{}", "「{}」"}, Refusal{"{stem", "「{stem」"},
                    Refusal{"{st{ext}", "「{st」"}, Refusal{"up/{name}", "「/」"}, Refusal{"{name}\t", "0x09"},
                    Refusal{"a\nb{name}", "0x0A"}, Refusal{"{name}\x7f", "0x7F"},
                    Refusal{"{ext}", "「{ext}」"}, // empty for a file without extension
                    Refusal{".{ext}", "空"}, Refusal{"..", "空"}, Refusal{"{ext}{ext}.", "空"}));

TEST(NamePattern, EachExpansionDrawsItsOwnRandomPart)
{
    const NameSources system = SystemNameSources();
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        const std::string name = ExpandNamePattern("{stem}-{random}{ext}", "image.png", system);
        ASSERT_EQ(name.size(), std::string("image-.png").size() + 8) << name;
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", 6), 14u) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
}

// Each byte value once gives each of the 36 characters exactly 7 times.
TEST(NamePattern, RandomCharactersAreEvenlyDrawn)
{
    std::string text;
    const NameSources sources = FixedSources();
    for (int i = 0; i < 9; ++i)
        text += ExpandNamePattern("{random:28}", "x", sources);
    ASSERT_EQ(text.size(), 252u);
    for (const char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789"))
        EXPECT_EQ(std::count(text.begin(), text.end(), c), 7) << c;
}

} // namespace
} // namespace velmora

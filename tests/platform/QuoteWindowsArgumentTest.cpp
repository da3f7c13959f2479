// Arguments handed to a started program reach it exactly as given, whatever blanks, quotes and
// backslashes a file name or a path holds.
#include "platform/QuoteWindowsArgument.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#ifdef _WIN32
#include "platform/WideText.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

using namespace velmora;

namespace {

struct QuoteCase {
    const char* argument;
    const char* quoted;
};

void PrintTo(const QuoteCase& row, std::ostream* out) { *out << row.argument; }

const QuoteCase kQuoteCases[] = {
    {"C:\\Users\\me\\report.pdf", "C:\\Users\\me\\report.pdf"},
    {"", "\"\""},
    {"C:\\新しい フォルダー\\猫.png", "\"C:\\新しい フォルダー\\猫.png\""},
    {"tab\there", "\"tab\there\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"a\\\"b", "\"a\\\\\\\"b\""},
    {"C:\\with space\\", "\"C:\\with space\\\\\""},
    {"C:\\with space\\\\", "\"C:\\with space\\\\\\\\\""},
    {"\\\\server\\share\\a b", "\"\\\\server\\share\\a b\""},
    {"no\\quote\\needed\\", "no\\quote\\needed\\"},
    {"\"", "\"\\\"\""},
};

class QuoteWindowsArgumentTest : public ::testing::TestWithParam<QuoteCase> {};

} // namespace

TEST_P(QuoteWindowsArgumentTest, GivesTheArgumentInTheCommandLinesForm)
{
    EXPECT_EQ(QuoteWindowsArgument(GetParam().argument), GetParam().quoted);
}

#ifdef _WIN32
// The system's own parser is the judge: it must give back every argument as it was.
TEST_P(QuoteWindowsArgumentTest, TheSystemsParserGivesTheArgumentBack)
{
    const std::string line = "prog.exe " + QuoteWindowsArgument(GetParam().argument) + " " +
                             QuoteWindowsArgument(GetParam().argument) + " last";
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(Utf8ToWide(line).c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    ASSERT_EQ(count, 4) << line;
    EXPECT_EQ(WideToUtf8(arguments[1]), GetParam().argument) << line;
    EXPECT_EQ(WideToUtf8(arguments[2]), GetParam().argument) << line;
    EXPECT_EQ(WideToUtf8(arguments[3]), "last") << line;
    ::LocalFree(arguments);
}
#endif

INSTANTIATE_TEST_SUITE_P(Arguments, QuoteWindowsArgumentTest, ::testing::ValuesIn(kQuoteCases),
                         [](const auto& info) { return "a" + std::to_string(info.index); });

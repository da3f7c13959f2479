// Names the ANSI code page cannot hold go through the file layer intact: the program's UTF-8 meets
// the wide (UTF-16) API at the edge, and Windows itself sees the name the user gave.
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/WideText.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <windows.h>

using namespace velmora;

namespace velmora::test {

struct NameCase {
    const char* what;
    const char* utf8;
    const wchar_t* wide;
};

// Failures name the row.
void PrintTo(const NameCase& row, std::ostream* out) { *out << row.what; }

const NameCase kNames[] = {
    {"kanji and kana", "日本語の名前.ini", L"\u65e5\u672c\u8a9e\u306e\u540d\u524d.ini"},
    {"half-width katakana", "ﾃｽﾄ.ini", L"\uff83\uff7d\uff84.ini"},
    {"a wave dash and a yen sign", "〜¥.ini", L"\u301c\u00a5.ini"},
    {"Latin letters with accents", "Ünïcödé.ini", L"\u00dcn\u00efc\u00f6d\u00e9.ini"},
    {"outside the basic plane", "絵文字😀.ini", L"\u7d75\u6587\u5b57\U0001F600.ini"},
};

class WideNames : public ::testing::TestWithParam<NameCase> {};

// The file Windows finds under the wide name, or nothing.
bool WindowsFinds(const std::wstring& path)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace velmora::test

using namespace velmora::test;

TEST_P(WideNames, AreWrittenListedReadAndRemovedUnderTheirOwnName)
{
    const NameCase& name = GetParam();
    TempDir dir;
    const std::string path = dir / name.utf8;
    std::error_code ec;
    ASSERT_TRUE(WriteFileAtomically(path, "[S]\r\nk=v\r\n", ec)) << ec.message();
    EXPECT_TRUE(WindowsFinds(Utf8ToWide(dir.path()) + name.wide));

    const auto entries = ListFolder(dir.path());
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(*entries, std::vector<std::string>{name.utf8});
    EXPECT_TRUE(IsPlainFile(path));
    EXPECT_EQ(FindEntryNoCase(dir.path(), name.utf8), name.utf8);
    EXPECT_EQ(ReadWholeFile(path, ec), "[S]\r\nk=v\r\n");
    EXPECT_FALSE(ec) << ec.message();

    EXPECT_TRUE(RemoveFile(path));
    EXPECT_FALSE(WindowsFinds(Utf8ToWide(dir.path()) + name.wide));
}

TEST_P(WideNames, ConvertBothWaysWithoutLoss)
{
    const NameCase& name = GetParam();
    EXPECT_EQ(Utf8ToWide(name.utf8), name.wide);
    EXPECT_EQ(WideToUtf8(name.wide), name.utf8);
}

INSTANTIATE_TEST_SUITE_P(Names, WideNames, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return "n" + std::to_string(info.index); });

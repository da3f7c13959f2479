// Replacing a file on Windows, where an open file can refuse to be replaced: the file holds either
// the old bytes or the new ones, the result says which, and no temporary file is left behind.
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/WideText.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <windows.h>

using namespace velmora;

namespace velmora::test {

// Runs one test body over a table of starting states. Each row prepares settings.ini in a fresh
// folder, calls WriteFileAtomically on it, and compares the returned result and the bytes on disk
// with what the row expects. Whatever the setup did to the file, an open handle or an attribute,
// stays in force during the call and is undone before the checks.
enum class Before { Missing, Plain, Hidden, OpenSharingAll, OpenSharingNoDelete, ReadOnly };
enum class Expect { Replaced, Refused };

struct ReplaceCase {
    const char* what;
    Before before;
    Expect expect;
};

// Failures name the row.
void PrintTo(const ReplaceCase& row, std::ostream* out) { *out << row.what; }

const ReplaceCase kCases[] = {
    {"a new file", Before::Missing, Expect::Replaced},
    {"over an existing file", Before::Plain, Expect::Replaced},
    {"over a hidden file", Before::Hidden, Expect::Replaced},
    {"while another program reads it and lets it be replaced", Before::OpenSharingAll, Expect::Replaced},
    {"while another program holds it against replacement", Before::OpenSharingNoDelete, Expect::Refused},
    {"over a read-only file", Before::ReadOnly, Expect::Refused},
};

class AtomicReplace : public ::testing::TestWithParam<ReplaceCase> {};

} // namespace velmora::test

using namespace velmora::test;

TEST_P(AtomicReplace, LeavesTheOldBytesOrTheNewOnesAndNoTemporaryFile)
{
    const ReplaceCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "settings.ini";
    const std::wstring wide = Utf8ToWide(path);
    const std::string oldBytes = "[S]\r\nk=old\r\n";
    // 100,012 new bytes stand against 12 old ones, so a write cut short or a mix of the two equals
    // neither string.
    const std::string newBytes = "[S]\r\nk=new\r\n" + std::string(100000, ';');
    if (c.before != Before::Missing)
        WriteFile(path, oldBytes);
    HANDLE held = INVALID_HANDLE_VALUE;
    switch (c.before) {
    case Before::Hidden:
        ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
        break;
    case Before::ReadOnly:
        ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
        break;
    case Before::OpenSharingAll:
    case Before::OpenSharingNoDelete: {
        // The two rows differ only in FILE_SHARE_DELETE. Without it Windows refuses to delete or
        // rename over the file while this handle is open.
        const DWORD share = c.before == Before::OpenSharingAll ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                                               : FILE_SHARE_READ | FILE_SHARE_WRITE;
        held = ::CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        break;
    }
    default:
        break;
    }

    std::error_code ec;
    const bool ok = WriteFileAtomically(path, newBytes, ec);
    // The handle has to outlive the call above, or the sharing rows would test a plain file. The
    // attributes are reset because Windows does not delete a read-only file.
    if (held != INVALID_HANDLE_VALUE)
        ::CloseHandle(held);
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);

    if (c.expect == Expect::Replaced) {
        EXPECT_TRUE(ok) << ec.message();
        EXPECT_EQ(ReadFile(path), newBytes);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(ec);
        EXPECT_EQ(ReadFile(path), oldBytes);
    }
    // Comparing the whole listing catches a leftover under whatever name, after a refusal as well
    // as after a success.
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"settings.ini"});
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicReplace, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "c" + std::to_string(info.index); });

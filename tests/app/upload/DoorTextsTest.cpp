/*
 * Checks the exact wording shown after an upload, after drops that were not sent and after an
 * address is copied again, then the form of the clock and the search for the sound file. The texts
 * take the time as a ready string, so their rows can compare whole sentences, while the clock is
 * tested apart by its shape. The sound rows work on a real temporary folder, because the result
 * depends on what lies there.
 */
#include "app/upload/DoorTexts.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace velmora;
using velmora::test::FsPath;
using velmora::test::TempDir;

namespace {

// `notice` and `historyError` are empty when there is nothing to add; each one that is set must
// appear on its own line below the count, the notice first.
struct DoneRow {
    const char* label;
    std::size_t files;
    const char* notice;
    const char* historyError;
    const char* expected;
};

class UploadDone : public ::testing::TestWithParam<DoneRow> {};

// Builds a successful result by hand. The same path is repeated `files` times, since the text
// depends on how many entries there are and not on their names.
UploadResult Stored(std::size_t files, const std::string& notice, const std::string& historyError)
{
    UploadResult result;
    result.ok = true;
    result.storedFiles.assign(files, "/tmp/a.txt");
    result.notice = notice;
    result.historyError = historyError;
    return result;
}

} // namespace

TEST_P(UploadDone, CountsTheStoredFilesAndAddsWhatWentOtherwise)
{
    const DoneRow& row = GetParam();
    EXPECT_EQ(UploadDoneText(Stored(row.files, row.notice, row.historyError), "12:34:56"), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UploadDone,
    ::testing::Values(DoneRow{"one", 1, "", "", "1 ファイルをアップロードしました（12:34:56）"},
                      DoneRow{"two", 2, "", "", "2 ファイルをアップロードしました（12:34:56）"},
                      DoneRow{"notice", 1, "直接書き込みました", "",
                              "1 ファイルをアップロードしました（12:34:56）\n直接書き込みました"},
                      DoneRow{"history", 1, "", "履歴に書けません",
                              "1 ファイルをアップロードしました（12:34:56）\n履歴に書けません"},
                      DoneRow{"both", 3, "直接書き込みました", "履歴に書けません",
                              "3 ファイルをアップロードしました（12:34:56）\n直接書き込みました\n履歴に書けません"}),
    [](const ::testing::TestParamInfo<DoneRow>& info) { return std::string(info.param.label); });

// One row per reason. Only the unreadable one names the account in its text, though the test
// passes the same name for all three.
struct NotSentRow {
    const char* label;
    NotSentReason reason;
    std::size_t files;
    const char* expected;
};

class NotSent : public ::testing::TestWithParam<NotSentRow> {};

TEST_P(NotSent, SaysWhyAndHowManyFilesStayed)
{
    const NotSentRow& row = GetParam();
    EXPECT_EQ(NotSentText(row.reason, row.files, "サーバー"), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NotSent,
    ::testing::Values(NotSentRow{"cancelled", NotSentReason::Cancelled, 2,
                                 "確認がキャンセルされたため、2 ファイルはアップロードしていません"},
                      NotSentRow{"switched", NotSentReason::ServerSwitched, 1,
                                 "サーバーが切り替わったため、1 ファイルはアップロードしていません"},
                      NotSentRow{"unreadable", NotSentReason::AccountUnreadable, 3,
                                 "アカウント「サーバー」を読めなかったため、3 ファイルはアップロードしていません"}),
    [](const ::testing::TestParamInfo<NotSentRow>& info) { return std::string(info.param.label); });

TEST(DoorTexts, AMessageAtTheDoorAndACopiedAddressCarryTheTime)
{
    EXPECT_EQ(AtDoorText("ログインできません", "09:05:01"), "ログインできません\n09:05:01");
    EXPECT_EQ(CopiedAgainText("http://example.test/a.txt", "09:05:01"),
              "http://example.test/a.txt をクリップボードにコピーしました（09:05:01）");
}

TEST(DoorTexts, TheClockHasTwoDigitsForEachPart)
{
    // Only the shape is checked, so the test holds whatever hour the zero stands for on this
    // machine.
    const std::string clock = ClockText(0);
    // Stops the test on any other length, since the colon positions 2 and 5 below belong to eight
    // characters, as in 12:34:56.
    ASSERT_EQ(clock.size(), 8u) << clock;
    for (std::size_t i = 0; i < clock.size(); ++i) {
        if (i == 2 || i == 5)
            EXPECT_EQ(clock[i], ':') << clock;
        else
            EXPECT_TRUE(clock[i] >= '0' && clock[i] <= '9') << clock;
    }
}

// `file` is what lies in the folder and `found` what must be returned; they differ where something
// is there but must not be picked.
struct DingRow {
    const char* label;
    const char* file;  // made in the folder; empty: none
    bool folder;       // made as a folder, not a file
    const char* found; // what FindDing names; empty: nothing
};

class Ding : public ::testing::TestWithParam<DingRow> {};

TEST_P(Ding, IsTheAccountFoldersDingUnderAnyLetterCase)
{
    const DingRow& row = GetParam();
    TempDir dir;
    // Ends in a slash because file names are appended to it directly, both here and in the
    // expected path.
    const std::string accountDir = dir / "Server/";
    std::filesystem::create_directories(FsPath(accountDir));
    // An empty name makes nothing, leaving the folder bare. The two branches create the same name
    // either as a folder or as a file.
    if (*row.file && row.folder)
        std::filesystem::create_directory(FsPath(accountDir + row.file));
    else if (*row.file)
        dir.File(std::string("Server/") + row.file, "RIFF");
    // The full path in the letter case found on disk, so DING.WAV must not come back as ding.wav;
    // nothing found is an empty string, not the bare folder.
    const std::string expected = *row.found ? accountDir + row.found : std::string();
    EXPECT_EQ(FindDing(accountDir), expected);
}

// The folder row uses the right name on purpose: a directory called ding.wav must be passed over.
INSTANTIATE_TEST_SUITE_P(Sounds, Ding,
                         ::testing::Values(DingRow{"none", "", false, ""},
                                           DingRow{"lower", "ding.wav", false, "ding.wav"},
                                           DingRow{"upper", "DING.WAV", false, "DING.WAV"},
                                           DingRow{"other", "dong.wav", false, ""},
                                           DingRow{"folder", "ding.wav", true, ""}),
                         [](const ::testing::TestParamInfo<DingRow>& info) { return std::string(info.param.label); });

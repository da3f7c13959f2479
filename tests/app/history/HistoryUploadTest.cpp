// Uploads to a real server write one history line per stored file, whatever the copy option, and
// a history that cannot be written never fails the upload.
#include "app/history/History.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "support/RealServers.h"
#include "support/TempDir.h"

#include "../upload/InEffect.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

using test::ReadFile;
using test::WriteFile;

struct Case {
    const char* what;
    bool copyOption;
    bool historyIsFolder;           // something the history cannot be written into
    std::vector<std::string> files; // names under the local folder, in drop order
    bool ok;
    std::vector<std::string> recorded; // addresses in the history afterwards
};

class HistoryUploadTest : public testing::TestWithParam<Case> {};

TEST_P(HistoryUploadTest, EachStoredFileIsRecordedAndTheHistoryNeverFailsTheUpload)
{
    const Case& c = GetParam();
    test::VsftpdServer server;
    test::TempDir local;
    test::TempDir home;
    const std::string history = home / "history.tsv";
    if (c.historyIsFolder)
        std::filesystem::create_directory(history);

    AccountInEffect state;
    test::PutInEffect(state, server.Host(), server.User(), server.Password(), true, false, ".", "http://s/up/",
                      "サイト");
    state.setCopyOption(c.copyOption);
    std::vector<std::string> paths;
    for (const std::string& name : c.files) {
        WriteFile(local / name, name);
        paths.push_back(local / name);
    }
    Transports clients;
    UploadJob job(clients, state);
    job.SetHistory(history);
    const UploadResult result = job.Run(paths);

    EXPECT_EQ(result.ok, c.ok) << result.message;
    EXPECT_EQ(ReadFile(server.Root() + "/" + c.files.front()), c.files.front());
    std::string addresses;
    for (const std::string& a : c.recorded)
        addresses += a + "\r\n";
    EXPECT_EQ(result.addressText, c.copyOption ? addresses : "");
    if (c.historyIsFolder) {
        EXPECT_NE(result.historyError.find(history), std::string::npos) << result.historyError;
        EXPECT_TRUE(result.message.empty() || !c.ok);
        return;
    }
    EXPECT_EQ(result.historyError, "");
    const std::vector<HistoryEntry> entries = RecentUploads(history, 10);
    ASSERT_EQ(entries.size(), c.recorded.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HistoryEntry& e = entries[entries.size() - 1 - i]; // newest first
        EXPECT_EQ(e.address, c.recorded[i]);
        EXPECT_EQ(e.account, "サイト");
        EXPECT_EQ(e.time.size(), std::string("2026-12-16T10:14:33+09:00").size()) << e.time;
    }
    // Nothing but time, account and address: the credentials never reach it.
    const std::string text = ReadFile(history);
    EXPECT_EQ(text.find(server.Password()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, HistoryUploadTest,
    testing::Values(
        Case{"copied", true, false, {"a.txt", "b c.txt"}, true, {"http://s/up/a.txt", "http://s/up/b c.txt"}},
        Case{"not_copied", false, false, {"a.txt", "b.txt"}, true, {"http://s/up/a.txt", "http://s/up/b.txt"}},
        // The second file is refused: the first is stored, and recorded.
        Case{"later_file_fails", true, false, {"a.txt", "bad\nname.txt"}, false, {"http://s/up/a.txt"}},
        Case{"history_unwritable", true, true, {"a.txt", "b.txt"}, true, {"http://s/up/a.txt", "http://s/up/b.txt"}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

} // namespace
} // namespace velmora

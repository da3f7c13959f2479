// The door's end of the named pipe: good messages reach the door once their sender has the answer,
// every other shape is refused and acted on by nobody, a silent client holds up no other, and
// Stop() ends the server while a client is still connected and silent.
#include "app/handoff/DoorHandOff.h"
#include "platform/LocalSocket.h"
#include "tests/windows/PipeNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace velmora;
using namespace std::string_literals;
using velmora::test::FreshPipeName;

namespace {

// A generous bound only so that a broken server fails the test instead of hanging it.
constexpr auto kNoHang = std::chrono::seconds(60);
constexpr int kNoHangMs = 60000;

// What the door was handed, and its log, as the server reports them on its thread.
class DoorSide {
public:
    DoorHandOffServer::Opened Opened()
    {
        return [this](std::vector<std::string> paths) {
            const std::lock_guard lock(m_mutex);
            m_opened.push_back(std::move(paths));
            m_changed.notify_all();
        };
    }
    DoorHandOffServer::Log Log()
    {
        return [this](const std::string& line) {
            const std::lock_guard lock(m_mutex);
            m_log.push_back(line);
            m_changed.notify_all();
        };
    }
    // Waits until `count` hand-offs arrived (the door acts just after its answer went out).
    std::vector<std::vector<std::string>> WaitForOpened(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kNoHang, [&] { return m_opened.size() >= count; });
        return m_opened;
    }
    std::vector<std::vector<std::string>> opened()
    {
        const std::lock_guard lock(m_mutex);
        return m_opened;
    }
    std::vector<std::string> log()
    {
        const std::lock_guard lock(m_mutex);
        return m_log;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<std::string>> m_opened;
    std::vector<std::string> m_log;
};

struct Door {
    DoorSide side;
    std::string name = FreshPipeName();
    DoorHandOffServer server{name, side.Opened(), side.Log()};
};

// Sends raw bytes as one message and gives the door's answer; empty when none came.
std::string Exchange(const std::string& name, const std::string& bytes)
{
    PipeConnection connection = ConnectPipe(name);
    EXPECT_EQ(connection.outcome, PipeOutcome::Connected) << connection.errorText;
    std::string answer;
    if (connection.outcome == PipeOutcome::Connected && WriteMessage(connection.pipe, bytes, kNoHangMs))
        ReadMessage(connection.pipe, answer, 64, kNoHangMs);
    return answer;
}

struct GoodCase {
    const char* what;
    std::vector<std::string> paths;
};

void PrintTo(const GoodCase& row, std::ostream* out) { *out << row.what; }

std::vector<std::string> ManyPaths()
{
    std::vector<std::string> paths;
    for (int i = 0; i < 2000; ++i)
        paths.push_back("C:/Users/利用者/写真/とても長いフォルダーの名前/画像" + std::to_string(i) + ".png");
    return paths;
}

const GoodCase kGoodCases[] = {
    {"one file", {"C:/Users/me/report.pdf"}},
    {"Japanese names, spaces and backslashes", {"C:\\Users\\山田\\新しい フォルダー\\猫.png", "D:/共有/資料.txt"}},
    {"a message longer than one read", ManyPaths()},
};

class DoorHandOffServerGood : public ::testing::TestWithParam<GoodCase> {};

struct BadCase {
    const char* what;
    std::string bytes;
};

void PrintTo(const BadCase& row, std::ostream* out) { *out << row.what; }

const BadCase kBadCases[] = {
    {"another header", "velmora-open 2\n1\nC:/a.txt\0end\n"s},
    {"a relative path", "velmora-open 1\n1\na.txt\0end\n"s},
    {"more files than counted", "velmora-open 1\n1\nC:/a.txt\0C:/b.txt\0end\n"s},
    {"bytes after the end", "velmora-open 1\n1\nC:/a.txt\0end\nrm\n"s},
    {"no end", "velmora-open 1\n1\nC:/a.txt\0"s},
};

class DoorHandOffServerRefuses : public ::testing::TestWithParam<BadCase> {};

} // namespace

TEST_P(DoorHandOffServerGood, TheDoorGetsTheFilesOnceTheSenderHasItsAnswer)
{
    Door door;
    const HandOffResult result = SendToDoor(door.name, GetParam().paths);
    ASSERT_EQ(result.outcome, HandOffOutcome::Delivered) << result.errorText;
    const auto opened = door.side.WaitForOpened(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(Messages, DoorHandOffServerGood, ::testing::ValuesIn(kGoodCases),
                         [](const auto& info) { return "m" + std::to_string(info.index); });

TEST_P(DoorHandOffServerRefuses, AMessageOfAnotherShapeIsRefusedAndNotActedOn)
{
    Door door;
    EXPECT_EQ(Exchange(door.name, GetParam().bytes), kOpenRefused);
    // A good message after it is served, and it alone reaches the door.
    ASSERT_EQ(SendToDoor(door.name, {"C:/after.txt"}).outcome, HandOffOutcome::Delivered);
    door.side.WaitForOpened(1);
    door.server.Stop();
    EXPECT_EQ(door.side.opened(), (std::vector<std::vector<std::string>>{{"C:/after.txt"}}));
    EXPECT_FALSE(door.side.log().empty());
}

INSTANTIATE_TEST_SUITE_P(Shapes, DoorHandOffServerRefuses, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return "m" + std::to_string(info.index); });

TEST(DoorHandOffServer, AskingWhetherADoorRunsActsOnNothing)
{
    Door door;
    EXPECT_EQ(SendToDoor(door.name, {}).outcome, HandOffOutcome::Delivered);
    door.server.Stop();
    EXPECT_TRUE(door.side.opened().empty());
}

TEST(DoorHandOffServer, ASilentClientHoldsUpNoOtherAndIsRefusedInTheEnd)
{
    Door door;
    PipeConnection silent = ConnectPipe(door.name);
    ASSERT_EQ(silent.outcome, PipeOutcome::Connected) << silent.errorText;

    const HandOffResult result = SendToDoor(door.name, {"C:/second.txt"});
    EXPECT_EQ(result.outcome, HandOffOutcome::Delivered) << result.errorText;
    EXPECT_EQ(door.side.WaitForOpened(1), (std::vector<std::vector<std::string>>{{"C:/second.txt"}}));

    std::string answer;
    EXPECT_TRUE(ReadMessage(silent.pipe, answer, 64, kNoHangMs));
    EXPECT_EQ(answer, kOpenRefused);
}

TEST(DoorHandOffServer, StopEndsTheServerWhileAClientIsConnected)
{
    Door door;
    PipeConnection client = ConnectPipe(door.name);
    ASSERT_EQ(client.outcome, PipeOutcome::Connected) << client.errorText;
    door.server.Stop();

    // The client is closed unanswered, and nobody listens any more.
    std::string answer;
    EXPECT_FALSE(ReadMessage(client.pipe, answer, 64, kNoHangMs));
    EXPECT_EQ(answer, "");
    EXPECT_EQ(SendToDoor(door.name, {"C:/late.txt"}).outcome, HandOffOutcome::NoDoor);
    EXPECT_TRUE(door.side.opened().empty());
}

// The door may make its server on a thread that ends before the first client comes.
TEST(DoorHandOffServer, AServerMadeOnAThreadThatEndedStillServes)
{
    DoorSide side;
    const std::string name = FreshPipeName();
    std::unique_ptr<DoorHandOffServer> server;
    std::thread([&] { server = std::make_unique<DoorHandOffServer>(name, side.Opened(), side.Log()); }).join();
    const HandOffResult result = SendToDoor(name, {"C:/a.txt"});
    EXPECT_EQ(result.outcome, HandOffOutcome::Delivered) << result.errorText;
    EXPECT_EQ(side.WaitForOpened(1), (std::vector<std::vector<std::string>>{{"C:/a.txt"}}));
}

// A sender that stopped waiting has reported a failure: its files must not be opened after all.
TEST(DoorHandOffServer, ASenderThatGaveUpBeforeTheAnswerIsNotActedOn)
{
    DoorSide side;
    const std::string name = FreshPipeName();
    // The first hand-off holds the server's thread in the door until the second sender has gone.
    std::mutex gate;
    std::unique_lock closed(gate);
    const auto opened = side.Opened();
    DoorHandOffServer server(
        name,
        [&](std::vector<std::string> paths) {
            if (paths.front() == "C:/first.txt") {
                const std::lock_guard wait(gate); // passes once the test opens the gate
            }
            opened(std::move(paths));
        },
        side.Log());
    ASSERT_EQ(SendToDoor(name, {"C:/first.txt"}).outcome, HandOffOutcome::Delivered);
    {
        PipeConnection quitter = ConnectPipe(name);
        ASSERT_EQ(quitter.outcome, PipeOutcome::Connected) << quitter.errorText;
        ASSERT_TRUE(WriteMessage(quitter.pipe, EncodeOpenMessage({"C:/quitter.txt"}), kNoHangMs));
    }
    closed.unlock();
    ASSERT_EQ(SendToDoor(name, {"C:/third.txt"}).outcome, HandOffOutcome::Delivered);
    side.WaitForOpened(2);
    server.Stop();
    EXPECT_EQ(side.opened(), (std::vector<std::vector<std::string>>{{"C:/first.txt"}, {"C:/third.txt"}}));
    const std::vector<std::string> log = side.log();
    EXPECT_NE(
        std::find(log.begin(), log.end(), "ファイルの受け渡しを取りやめました: 送り手が答えを待つのをやめていました"),
        log.end());
}

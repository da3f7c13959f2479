// One door per configuration folder on Windows: the claim is held by one process at a time, and a
// start hands its files to the door of the folder, also to one that is still getting ready.
#include "win32/door/DoorStart.h"
#include "app/handoff/DoorHandOff.h"
#include "platform/ConfigDir.h"
#include "platform/WideText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

using namespace velmora;
using namespace velmora::win32;

namespace {

// A configuration folder of this test alone, in use while the object lives.
class TestHome {
public:
    explicit TestHome(const std::string& tail)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("velmora-door-start-" + tail + "-" + std::to_string(::GetCurrentProcessId())))
    {
        std::filesystem::create_directories(m_folder);
        ::_wputenv_s(L"VELMORA_HOME", m_folder.wstring().c_str());
    }
    ~TestHome()
    {
        ::_wputenv_s(L"VELMORA_HOME", L""); // removes it
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

private:
    std::filesystem::path m_folder;
};

// What a door server was handed.
class Received {
public:
    DoorHandOffServer::Opened Opened()
    {
        return [this](std::vector<std::string> paths) {
            const std::lock_guard lock(m_mutex);
            m_paths.push_back(std::move(paths));
            m_changed.notify_all();
        };
    }
    std::vector<std::vector<std::string>> WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_paths.size() >= count; });
        return m_paths;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<std::string>> m_paths;
};

void NoLog(const std::string&) {}

} // namespace

TEST(DoorStart, OneClaimPerConfigurationFolderAtATime)
{
    const TestHome home("claim");
    auto first = std::make_unique<DoorClaim>();
    ASSERT_TRUE(first->Claim());
    EXPECT_TRUE(first->Claim()); // held already

    DoorClaim second;
    EXPECT_FALSE(second.Claim());

    {
        const TestHome other("other");
        DoorClaim elsewhere;
        EXPECT_TRUE(elsewhere.Claim()); // another folder has a door of its own
    }

    first.reset();
    EXPECT_TRUE(second.Claim());
}

TEST(DoorStart, WithoutADoorNothingIsHandedAndNothingIsWrong)
{
    const TestHome home("none");
    std::string error = "left from before";
    EXPECT_FALSE(HandToRunningDoor({"C:/a.txt"}, error));
    EXPECT_EQ(error, "");
}

TEST(DoorStart, TheRunningDoorOfTheFolderGetsTheFiles)
{
    const TestHome home("running");
    Received received;
    DoorHandOffServer server(DoorPipeName(), received.Opened(), NoLog);
    std::string error;
    EXPECT_TRUE(HandToRunningDoor({}, error)) << error; // a door runs: this process ends
    ASSERT_TRUE(HandToRunningDoor({"C:/写真/a b.png", "D:/x.txt"}, error)) << error;
    EXPECT_EQ(received.WaitFor(1), (std::vector<std::vector<std::string>>{{"C:/写真/a b.png", "D:/x.txt"}}));
}

TEST(DoorStart, ADoorStillGettingReadyIsWaitedFor)
{
    const TestHome home("starting");
    DoorClaim claim;
    ASSERT_TRUE(claim.Claim());
    Received received;
    std::unique_ptr<DoorHandOffServer> server;
    // The door that claimed the folder listens a little later.
    std::thread door([&] {
        ::Sleep(500);
        server = std::make_unique<DoorHandOffServer>(DoorPipeName(), received.Opened(), NoLog);
    });
    std::string error;
    const bool handed = HandToRunningDoor({"C:/late.txt"}, error);
    door.join();
    EXPECT_TRUE(handed) << error;
    EXPECT_EQ(received.WaitFor(1), (std::vector<std::vector<std::string>>{{"C:/late.txt"}}));
}

TEST(DoorStart, AMalformedFileIsAnErrorNotASilentLoss)
{
    const TestHome home("relative");
    Received received;
    DoorHandOffServer server(DoorPipeName(), received.Opened(), NoLog);
    std::string error;
    EXPECT_FALSE(HandToRunningDoor({"relative.txt"}, error));
    EXPECT_NE(error.find("relative.txt"), std::string::npos) << error;
}

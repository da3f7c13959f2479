// Files handed to the running door on Windows go through a named pipe of this user: a door of the
// same user gets every file exactly as given, and the sender learns what became of them.
#include "app/handoff/DoorHandOff.h"
#include "platform/Error.h"
#include "platform/LocalSocket.h"
#include "tests/windows/PipeNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

using namespace velmora;

namespace velmora::test {

std::string FreshPipeName()
{
    std::random_device random;
    return UserPipeName("test-" + std::to_string(random()) + "-" + std::to_string(::GetCurrentProcessId()));
}

// One door-side connection served on a thread: waits for the client, reads its message and
// answers what the door would (or the given answer).
class PipeDoor {
public:
    PipeDoor(const std::string& name, std::string answer = "") : m_pipe(CreatePipeInstance(name, true))
    {
        m_thread = std::thread([this, answer] { Serve(answer); });
    }
    ~PipeDoor()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    PipeDoor(const PipeDoor&) = delete;
    PipeDoor& operator=(const PipeDoor&) = delete;

    // After the sender returned: what the door saw.
    void Join() { m_thread.join(); }
    bool peerWasThisUser = false;
    OpenMessage message;

private:
    void Serve(const std::string& answer)
    {
        OVERLAPPED ov{};
        ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const bool connected = ::ConnectNamedPipe(m_pipe.Get(), &ov) || ::GetLastError() == ERROR_PIPE_CONNECTED ||
                               (::GetLastError() == ERROR_IO_PENDING && ::WaitForSingleObject(ov.hEvent, 30000) == 0);
        ::CloseHandle(ov.hEvent);
        if (!connected)
            return;
        peerWasThisUser = PeerIsThisUser(m_pipe);
        std::string bytes;
        if (!ReadMessage(m_pipe, bytes, kMaxOpenMessageBytes, 30000))
            return;
        message = ParseOpenMessage(bytes);
        const std::string reply = !answer.empty() ? answer : std::string(message.ok ? kOpenOk : kOpenRefused);
        WriteMessage(m_pipe, reply, 30000);
        // The sender reads the answer before it closes; wait for that, as the door does.
        std::string rest;
        ReadMessage(m_pipe, rest, 16, 30000);
    }

    PipeHandle m_pipe;
    std::thread m_thread;
};

// Wine runs Windows programs here; some checks only real Windows makes.
bool UnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct HandOffCase {
    const char* what;
    std::vector<std::string> paths;
};

// Failures name the row.
void PrintTo(const HandOffCase& row, std::ostream* out) { *out << row.what; }

std::vector<std::string> ManyPaths()
{
    std::vector<std::string> paths;
    for (int i = 0; i < 500; ++i)
        paths.push_back("C:/Users/利用者/写真/画像" + std::to_string(i) + ".png");
    return paths;
}

const HandOffCase kHandOffCases[] = {
    {"no file: is a door there?", {}},
    {"one file", {"C:/Users/me/report.pdf"}},
    {"Japanese names and spaces", {"C:/Users/山田/デスクトップ/新しい フォルダー/猫.png", "D:/共有/資料.txt"}},
    {"backslashes as Windows writes them", {"C:\\Users\\me\\Documents\\a b.txt"}},
    {"500 files in one message", ManyPaths()},
};

class NamedPipeHandOff : public ::testing::TestWithParam<HandOffCase> {};

} // namespace velmora::test

using namespace velmora::test;

TEST_P(NamedPipeHandOff, ADoorOfTheSameUserGetsEveryFileAsGiven)
{
    const HandOffCase& c = GetParam();
    const std::string name = FreshPipeName();
    PipeDoor door(name);
    const HandOffResult result = SendToDoor(name, c.paths);
    door.Join();
    EXPECT_EQ(result.outcome, HandOffOutcome::Delivered) << result.errorText;
    EXPECT_TRUE(door.peerWasThisUser);
    EXPECT_TRUE(door.message.ok) << door.message.refusal;
    EXPECT_EQ(door.message.paths, c.paths);
}

INSTANTIATE_TEST_SUITE_P(Messages, NamedPipeHandOff, ::testing::ValuesIn(kHandOffCases),
                         [](const auto& info) { return "m" + std::to_string(info.index); });

TEST(NamedPipeHandOff, WithoutADoorTheSenderHearsThereIsNone)
{
    const HandOffResult result = SendToDoor(FreshPipeName(), {"C:/a.txt"});
    EXPECT_EQ(result.outcome, HandOffOutcome::NoDoor) << result.errorText;
}

TEST(NamedPipeHandOff, ADoorThatRefusesIsReportedAsAFailure)
{
    const std::string name = FreshPipeName();
    PipeDoor door(name, std::string(kOpenRefused));
    const HandOffResult result = SendToDoor(name, {"C:/a.txt"});
    door.Join();
    EXPECT_EQ(result.outcome, HandOffOutcome::Failed);
    EXPECT_NE(result.errorText.find(name), std::string::npos) << result.errorText;
}

// One door per name: a second first instance is refused by name, so two doors never split files.
TEST(NamedPipeHandOff, ASecondDoorOnTheSameNameIsRefused)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine 8 does not enforce FILE_FLAG_FIRST_PIPE_INSTANCE";
    const std::string name = FreshPipeName();
    const PipeHandle first = CreatePipeInstance(name, true);
    try {
        CreatePipeInstance(name, true);
        ADD_FAILURE() << "a second first instance of " << name << " was created";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
}

// The name belongs to this user: it carries the user's SID, so other users' doors have other names.
TEST(NamedPipeHandOff, TheNameCarriesTheUsersSid)
{
    const std::string name = UserPipeName("door");
    EXPECT_EQ(name.rfind("\\\\.\\pipe\\velmora-S-1-", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 5), "-door") << name;
}

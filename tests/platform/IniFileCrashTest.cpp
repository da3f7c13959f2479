/*
 * Starts a separate program that writes an INI file, kills it at a random moment and checks that
 * the file holds only whole lines. The file is kept between the 25 rounds, so each round begins
 * with what the last kill left behind.
 */
#include "platform/IniFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

// POSIX leaves the declaration of this variable to the program; posix_spawn needs it to hand on
// the environment.
extern char** environ;

using namespace velmora;
using velmora::test::ReadFile;
using velmora::test::TempDir;
using velmora::test::WriteFile;

namespace {

// Every line of the file is the section or a whole "kN=<length>:<letters>" written by the writer.
::testing::AssertionResult IsWhole(const std::string& file)
{
    // rfind with position 0 looks only at the start, so this means "begins with".
    if (file.rfind("[Account]\r\n", 0) != 0)
        return ::testing::AssertionFailure() << "no section first";
    // The length of "[Account]\r\n", nine characters and the line end.
    std::size_t pos = 11;
    while (pos < file.size()) {
        const std::size_t end = file.find("\r\n", pos);
        if (end == std::string::npos)
            return ::testing::AssertionFailure() << "last line cut at " << pos;
        const std::string line = file.substr(pos, end - pos);
        const std::size_t eq = line.find('=');
        const std::size_t colon = line.find(':');
        // eq has to be 2, so a key is "k" and one character. For "k3=5:abcde" the colon is at 4,
        // the stated length is 5, and 10 - 4 - 1 = 5 letters follow, so the line is whole.
        if (line.size() < 4 || line[0] != 'k' || eq != 2 || colon == std::string::npos)
            return ::testing::AssertionFailure() << "bad line: " << line.substr(0, 40);
        const std::size_t length = std::stoul(line.substr(3, colon - 3));
        if (line.size() - colon - 1 != length)
            return ::testing::AssertionFailure() << "torn value in: " << line.substr(0, 40);
        pos = end + 2;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(IniFileCrash, AKillAtAnyMomentLeavesAWholeFile)
{
    TempDir dir;
    const std::string path = dir / "a.ini";
    // A valid start: a value of length 0 with nothing after the colon.
    WriteFile(path, "[Account]\r\nk0=0:\r\n");
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayUs(0, 20000);
    for (int round = 0; round < 25; ++round) {
        const std::string before = ReadFile(path);
        const std::string writer = VELMORA_INI_WRITER;
        char* argv[] = {const_cast<char*>(writer.c_str()), const_cast<char*>(path.c_str()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, writer.c_str(), nullptr, nullptr, argv, environ), 0);
        // Once the writer is under way (the file changed), kill it at a random moment.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Killing earlier could hit the program before its first write and prove nothing. The
        // deadline ends the wait if no write comes, and the check for a changed file below then
        // fails the round.
        while (ReadFile(path) == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A writer that ended before the kill has an exit status instead of a signal, which means
        // the kill interrupted nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        const std::string now = ReadFile(path);
        ASSERT_NE(now, before) << "the writer never got a write done";
        ASSERT_TRUE(IsWhole(now)) << "round " << round;
    }
}

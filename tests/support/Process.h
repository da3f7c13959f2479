#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora::test {

// Runs a program to its end; its output goes to `logPath` (or is dropped). Returns the exit code.
int RunProgram(const std::vector<std::string>& argv, const std::string& logPath = "/dev/null");
int RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath, const std::string& stderrPath);

// A program running in the background, ended (SIGTERM, then SIGKILL) when this is destroyed.
class ChildProcess {
public:
    // stdout goes to `stdoutPath`, stderr to `stderrPath`.
    ChildProcess(const std::vector<std::string>& argv, const std::string& stdoutPath, const std::string& stderrPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running();

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// A TCP port on 127.0.0.1 that was free a moment ago (for servers that cannot be told port 0).
int FreePort();

// Waits until a server on `host`:`port` sends a line starting "220"; false after `seconds`.
bool WaitForGreeting(const std::string& host, int port, double seconds);

} // namespace velmora::test

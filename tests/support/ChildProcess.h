// Child processes for tests: run a program to its end, keep one running while the test drives
// it, and a private X server for tests that need a real display.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The full path of a program found in PATH.
std::optional<std::string> findProgram(const std::string &name);

struct ProcessResult
{
    int exitCode = -1;  // -1 when ended by a signal
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string output; // standard output and standard error together
};

// Runs argv[0] (searched in PATH) with `env` added to the environment ("NAME=value") and waits
// for it. With `killAfter` set, sends SIGKILL after that long unless it has ended already.
ProcessResult runProcess(const std::vector<std::string> &argv,
                         const std::vector<std::string> &env = {},
                         std::optional<std::chrono::microseconds> killAfter = std::nullopt);

// A program started with execv (argv[0] is a path) and left running; killed on destruction if
// it is still running. Its standard output goes to /dev/null unless `keepFd` names a descriptor
// the child needs (then the output stays the test's).
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                 int keepFd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t pid() const { return m_pid; }
    long peakKiB() const { return m_peakKiB; } // peak resident memory once it has exited

    // The wait status once the process has ended within the timeout.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);

private:
    pid_t m_pid = -1;
    bool m_exited = false;
    long m_peakKiB = 0;
};

// Xvfb on the first free display, which it reports through a pipe; ended with this object (as
// a session ends it, with SIGTERM). display() is empty when Xvfb is missing or did not come up.
class PrivateXServer
{
public:
    explicit PrivateXServer(const std::string &screen = "1280x1024x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    const std::string &display() const { return m_display; }
    // Ends the server at once with SIGKILL, as a crash would, and waits for it.
    void kill();

private:
    std::optional<ChildProcess> m_server;
    std::string m_display;
};

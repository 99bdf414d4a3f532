// Running helper programs from tests: capture their output, end them at a chosen moment.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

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

// The full path of a program found in PATH.
std::optional<std::string> findProgram(const std::string &name);

// Child processes for tests: fork and exec, with a pipe for the output where it is wanted.
#include "ChildProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::vector<char *> argvOf(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

void addEnvironment(const std::vector<std::string> &env)
{
    for (const std::string &e : env)
        ::putenv(const_cast<char *>(e.c_str()));
}

} // namespace

std::optional<std::string> findProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return std::nullopt;
}

ProcessResult runProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                         std::optional<std::chrono::microseconds> killAfter)
{
    ProcessResult result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        addEnvironment(env);
        std::vector<char *> args = argvOf(argv);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::thread killer;
    if (killAfter) {
        killer = std::thread([pid, delay = *killAfter] {
            std::this_thread::sleep_for(delay);
            // The child is not reaped before this thread ends, so the pid is still its own.
            ::kill(pid, SIGKILL);
        });
    }
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, std::size_t(got));
    ::close(pipeFds[0]);
    if (killer.joinable())
        killer.join();
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string> &argv,
                           const std::vector<std::string> &env, int keepFd)
{
    m_pid = ::fork();
    if (m_pid == 0) {
        // A test run from a background job inherits ignored SIGINT and SIGHUP, which the
        // program would keep ignoring; the signal tests need their usual meaning.
        for (const int signal : {SIGINT, SIGHUP, SIGTERM})
            std::signal(signal, SIG_DFL);
        addEnvironment(env);
        if (keepFd < 0) {
            // Quiet the program's own diagnostics on the test's output.
            if (std::freopen("/dev/null", "w", stdout) == nullptr)
                ::_exit(126);
        }
        std::vector<char *> args = argvOf(argv);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_exited) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        rusage usage{};
        if (::wait4(m_pid, &status, WNOHANG, &usage) == m_pid) {
            m_exited = true;
            m_peakKiB = usage.ru_maxrss;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

PrivateXServer::PrivateXServer(const std::string &screen)
{
    const std::optional<std::string> xvfb = findProgram("Xvfb");
    int fds[2];
    if (!xvfb || ::pipe(fds) != 0)
        return;
    const std::string fdText = std::to_string(fds[1]);
    // -noreset: an X server resets when its last client leaves and drops whoever connects
    // meanwhile, so a program started right after a short-lived client would fail at random.
    m_server.emplace(std::vector<std::string>{*xvfb, "-displayfd", fdText, "-screen", "0", screen,
                                              "-nolisten", "tcp", "-noreset"},
                     std::vector<std::string>{}, fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&pfd, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (!number.empty())
        m_display = ":" + number;
}

PrivateXServer::~PrivateXServer()
{
    if (m_server && m_server->pid() > 0) {
        ::kill(m_server->pid(), SIGTERM);
        m_server->waitExit(std::chrono::seconds(10));
    }
}

void PrivateXServer::kill()
{
    m_server.reset();
    m_display.clear();
}

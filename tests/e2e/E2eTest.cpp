// End-to-end: starts the built program on a private Xvfb display, finds its main window by the
// title "Lumevara" with xdotool, and closes it as a window manager would.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef LUMEVARA_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace {

using namespace std::chrono_literals;

std::optional<std::string> findInPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::filesystem::path candidate =
            std::filesystem::path(rest.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return std::nullopt;
}

// A child process started with execv; killed on destruction if still running.
class Child
{
public:
    Child(const std::vector<std::string> &argv, const std::vector<std::string> &env, int keepFd = -1)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            for (const std::string &e : env)
                ::putenv(const_cast<char *>(e.c_str()));
            if (keepFd < 0) {
                // Quiet the program's own diagnostics on the test's output.
                std::freopen("/dev/null", "w", stdout);
            }
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Child()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }

    // The exit status once the process has ended within the timeout.
    std::optional<int> waitExit(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return status;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
};

std::string run(const std::string &command)
{
    std::string out;
    if (FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

#ifdef LUMEVARA_HAVE_X11
// Asks the window to close the way a window manager's close button does.
bool sendDeleteWindow(const std::string &display, unsigned long window)
{
    Display *dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(dpy, window, False, NoEventMask, &event);
    XFlush(dpy);
    XCloseDisplay(dpy);
    return sent != 0;
}
#endif

TEST(EndToEnd, ProgramShowsWindowTitledLumevaraAndCloses)
{
    const auto xvfb = findInPath("Xvfb");
    const auto xdotool = findInPath("xdotool");
    if (!xvfb || !xdotool)
        GTEST_SKIP() << "Xvfb or xdotool is not installed";

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string fdText = std::to_string(fds[1]);
    Child server({*xvfb, "-displayfd", fdText, "-screen", "0", "1280x1024x24", "-nolisten",
                  "tcp"},
                 {}, fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&pfd, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not report a display";
    const std::string display = ":" + number;

    Child program({LUMEVARA_EXECUTABLE},
                  {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0"});

    const std::string search = "DISPLAY=" + display + " " + *xdotool +
                               " search --onlyvisible --name '^Lumevara$' 2>/dev/null";
    std::string window;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (window.empty() && std::chrono::steady_clock::now() < end) {
        window = run(search);
        if (window.empty())
            std::this_thread::sleep_for(200ms);
    }
    ASSERT_FALSE(window.empty()) << "no visible window titled Lumevara";
    ASSERT_EQ(window.find('\n'), std::string::npos) << "more than one window: " << window;
    EXPECT_EQ(run("DISPLAY=" + display + " " + *xdotool + " getwindowname " + window),
              "Lumevara");

#ifdef LUMEVARA_HAVE_X11
    ASSERT_TRUE(sendDeleteWindow(display, std::stoul(window)));
#else
    run("DISPLAY=" + display + " " + *xdotool + " windowclose " + window);
#endif
    const auto status = program.waitExit(30s);
    ASSERT_TRUE(status.has_value()) << "the program did not end after its window was closed";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

} // namespace

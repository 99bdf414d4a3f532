// End-to-end: files and arguments as anyone may hand them to the real program on a private Xvfb
// display: files whose size is not their length, files that keep growing, arguments that look
// like toolkit switches, closed standard descriptors, and dropped URLs (a real XDND drop).
#include "ChildProcess.h"
#include "ShellAndFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef LUMEVARA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {

using namespace std::chrono_literals;
using e2e::readFile;
using e2e::run;
using e2e::writeFile;

#ifdef LUMEVARA_HAVE_X11
// A window that went away meanwhile is the test's finding, not a reason to end the test program
// (Xlib's default handler would).
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

// The source side of an XDND drop, as a file manager or browser runs it: it offers text/uri-list
// from a window of its own and hands the list over when the target asks for it.
class XdndSource
{
public:
    explicit XdndSource(const std::string &display) : m_dpy(XOpenDisplay(display.c_str()))
    {
        if (!m_dpy)
            return;
        XSetErrorHandler(ignoreXError);
        m_window = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 1, 1, 0, 0, 0);
        for (const char *name :
             {"XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished", "XdndLeave",
              "XdndSelection", "XdndActionCopy", "text/uri-list", "TARGETS"})
            m_atoms.push_back(XInternAtom(m_dpy, name, False));
    }
    ~XdndSource()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    XdndSource(const XdndSource &) = delete;
    XdndSource &operator=(const XdndSource &) = delete;

    // Drops `uris` (one URI a line) on the middle of `target`; true when the target took it.
    bool drop(unsigned long target, const std::string &uris)
    {
        if (!m_dpy)
            return false;
        m_uris = uris;
        XSetSelectionOwner(m_dpy, atom("XdndSelection"), m_window, CurrentTime);
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_dpy, target, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_dpy, target, DefaultRootWindow(m_dpy), attributes.width / 2,
                              attributes.height / 2, &x, &y, &child);
        send(target, "XdndEnter", {long(m_window), 5L << 24, long(atom("text/uri-list")), 0, 0});
        send(target, "XdndPosition",
             {long(m_window), 0, long(x) << 16 | long(y), CurrentTime,
              long(atom("XdndActionCopy"))});
        const std::optional<XClientMessageEvent> status = waitFor("XdndStatus");
        if (!status || (status->data.l[1] & 1) == 0) {
            send(target, "XdndLeave", {long(m_window), 0, 0, 0, 0});
            return false;
        }
        send(target, "XdndDrop", {long(m_window), 0, CurrentTime, 0, 0});
        return waitFor("XdndFinished").has_value();
    }

private:
    Atom atom(const char *name) { return XInternAtom(m_dpy, name, False); }

    void send(unsigned long target, const char *type, std::initializer_list<long> data)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        int i = 0;
        for (long value : data)
            event.xclient.data.l[i++] = value;
        XSendEvent(m_dpy, target, False, NoEventMask, &event);
        XFlush(m_dpy);
    }

    // Serves the target's requests for the list until its message of `type` comes.
    std::optional<XClientMessageEvent> waitFor(const char *type)
    {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            if (!XPending(m_dpy)) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            XEvent event;
            XNextEvent(m_dpy, &event);
            if (event.type == SelectionRequest)
                answer(event.xselectionrequest);
            else if (event.type == ClientMessage && event.xclient.message_type == atom(type))
                return event.xclient;
        }
        return std::nullopt;
    }

    void answer(const XSelectionRequestEvent &request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == atom("text/uri-list")) {
            XChangeProperty(m_dpy, request.requestor, request.property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char *>(m_uris.data()),
                            int(m_uris.size()));
            reply.xselection.property = request.property;
        } else if (request.target == atom("TARGETS")) {
            const Atom targets[] = {atom("TARGETS"), atom("text/uri-list")};
            XChangeProperty(m_dpy, request.requestor, request.property, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char *>(targets), 2);
            reply.xselection.property = request.property;
        }
        XSendEvent(m_dpy, request.requestor, False, NoEventMask, &reply);
        XFlush(m_dpy);
    }

    Display *m_dpy;
    Window m_window = 0;
    std::vector<Atom> m_atoms;
    std::string m_uris;
};

// Asks the window to close the way a window manager's close button does.
void sendDeleteWindow(const std::string &display, unsigned long window)
{
    Display *dpy = XOpenDisplay(display.c_str());
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(ignoreXError);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &event);
    XFlush(dpy);
    XCloseDisplay(dpy);
}
#endif

class HostileInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifndef LUMEVARA_HAVE_X11
        GTEST_SKIP() << "built without X11";
#endif
        const auto xvfb = findProgram("Xvfb");
        const auto xdotool = findProgram("xdotool");
        if (!xvfb || !xdotool)
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        m_xdotool = *xdotool;
        m_server = std::make_unique<PrivateXServer>();
        m_display = m_server->display();
        if (m_display.empty())
            GTEST_SKIP() << "Xvfb did not start";
        m_folder = m_files.path().string();
    }

    std::vector<std::string> environment() const
    {
        return {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0",
                "XDG_STATE_HOME=" + m_stateFolder.path().string()};
    }

    std::unique_ptr<ChildProcess> start(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> argv{LUMEVARA_EXECUTABLE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(argv, environment());
    }

    std::string xdotool(const std::string &arguments)
    {
        return run("DISPLAY=" + m_display + " " + m_xdotool + " " + arguments + " 2>/dev/null");
    }

    bool isOpenProgress(const std::string &window)
    {
        return run("DISPLAY=" + m_display + " xprop -id " + window + " WM_WINDOW_ROLE 2>/dev/null")
                   .find("\"OpenProgress\"") != std::string::npos;
    }

    // The one visible window whose title matches, waiting for it: the open progress counts
    // only when asked for.
    std::string waitForWindow(const std::string &titlePattern, std::chrono::seconds timeout,
                              bool progress = false)
    {
        std::string window;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (window.empty() && std::chrono::steady_clock::now() < end) {
            std::istringstream found(xdotool("search --onlyvisible --name '" + titlePattern + "'"));
            for (std::string id; std::getline(found, id);)
                if (isOpenProgress(id) == progress)
                    window += (window.empty() ? "" : "\n") + id;
            if (window.empty())
                std::this_thread::sleep_for(100ms);
        }
        EXPECT_EQ(window.find('\n'), std::string::npos) << "more than one window: " << window;
        return window;
    }

    void key(const std::string &window, const std::string &keys)
    {
        xdotool("windowfocus --sync " + window);
        xdotool("key --delay 30 " + keys);
    }

    void close(const std::string &window)
    {
#ifdef LUMEVARA_HAVE_X11
        sendDeleteWindow(m_display, std::stoul(window));
#endif
    }

    static void expectCleanExit(ChildProcess &program)
    {
        const auto status = program.waitExit(60s);
        ASSERT_TRUE(status.has_value()) << "the program did not end after its window was closed";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    }

    static void kill(ChildProcess &program)
    {
        ::kill(program.pid(), SIGKILL);
        ASSERT_TRUE(program.waitExit(30s).has_value());
    }

    std::string m_xdotool;
    std::string m_display;
    TempFolder m_files;
    TempFolder m_stateFolder;
    std::string m_folder;
    std::unique_ptr<PrivateXServer> m_server;
};

// Files of /sys say they are a page long and hold a line; files of /proc say nothing. Both open
// with what they hold (the window is killed after: a close would save into them).
TEST_F(HostileInput, FilesOfSysAndProcOpen)
{
    int opened = 0;
    for (const std::string path : {"/sys/class/net/lo/address", "/proc/self/limits"}) {
        SCOPED_TRACE(path);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        auto program = start({path});
        // A file without a listed type: the title names the file its saves would go to.
        const std::string window = waitForWindow("^" + path + " - - - -\\.test $", 60s);
        EXPECT_FALSE(window.empty()) << "no window titled with the file";
        EXPECT_TRUE(waitForWindow("^Lumevara$", 1s).empty()) << "a message came up";
        kill(*program);
        ++opened;
    }
    if (opened == 0)
        GTEST_SKIP() << "neither /sys nor /proc";
}

// A file written to without pause while it is opened (`yes >> file`): the open ends, having
// read at most a bounded amount beyond the size the file had when the open began.
TEST_F(HostileInput, FileThatKeepsGrowingStillOpens)
{
    const std::string path = m_folder + "/endlos.log";
    writeFile(path, std::string(1 << 20, 'y'));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_ACCESS), 0);
    std::atomic<bool> stop{false};
    std::atomic<long long> written{0};
    std::thread writer([&] {
        // Starts with the program's first read, and writes faster than the program reads.
        char event[sizeof(inotify_event) + 256];
        if (::read(watch, event, sizeof event) <= 0)
            return;
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const std::string block(64 << 10, 'y');
        while (!stop && written < (1LL << 30) && ::write(fd, block.data(), block.size()) > 0)
            written += (long long)block.size();
        ::close(fd);
    });
    auto program = start({path});
    const std::string window = waitForWindow("endlos\\.log$", 300s);
    EXPECT_FALSE(window.empty()) << "the open did not end";
    kill(*program);
    stop = true;
    writer.join();
    ::close(watch);
    // 1 MiB at the start, up to 64 MiB meanwhile; the program's own need lies well below the
    // rest (what it read before it stopped was up to the gigabyte the writer wrote).
    EXPECT_LT(program->peakKiB(), 600L << 10) << written << " bytes written meanwhile";
}

// "Abbrechen" in the open progress of a file too large to read in a moment: the window comes
// up without a document, and closing it leaves the file as it was.
// Run on request (LUMEVARA_E2E_LARGE=1), as the other half-gigabyte opens: inside the whole suite
// the program was twice seen not to end within a minute of the close after the cancel, while it
// ends in about a second when this test runs alone or with the other end-to-end tests.
TEST_F(HostileInput, CancelledOpenAtStartOpensNothing)
{
    if (std::getenv("LUMEVARA_E2E_LARGE") == nullptr)
        GTEST_SKIP() << "set LUMEVARA_E2E_LARGE=1 to run";
    const std::string path = m_folder + "/riesig.txt";
    {
        std::ofstream(path, std::ios::binary) << "";
        std::filesystem::resize_file(path, std::uintmax_t(512) << 20);
    }
    auto program = start({path});
    const std::string progress = waitForWindow("^Lumevara$", 120s, true);
    ASSERT_FALSE(progress.empty()) << "no open progress";
    std::istringstream geometry(xdotool("getwindowgeometry --shell " + progress));
    int width = 0, height = 0;
    for (std::string line; std::getline(geometry, line);) {
        if (line.starts_with("WIDTH="))
            width = std::stoi(line.substr(6));
        if (line.starts_with("HEIGHT="))
            height = std::stoi(line.substr(7));
    }
    // The button sits in the lower right corner.
    xdotool("mousemove --sync --window " + progress + " " + std::to_string(width - 30) + " " +
            std::to_string(height - 18) + " click 1");
    const std::string window = waitForWindow("^Lumevara$", 120s);
    ASSERT_FALSE(window.empty()) << "no main window after the cancel";
    close(window);
    expectCleanExit(*program);
    EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t(512) << 20);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1);
}

// The program has no switches: an argument that Qt would take for one of its own opens the
// file of that name, and the next arguments change nothing.
TEST_F(HostileInput, ArgumentsThatLookLikeToolkitSwitchesNameFiles)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-reverse"}, {"-platform", "offscreen"}, {"-display", ":77"}, {"-style", "Windows"}};
    char *previous = ::get_current_dir_name();
    ASSERT_EQ(::chdir(m_folder.c_str()), 0);
    for (const auto &arguments : cases) {
        SCOPED_TRACE(arguments.front());
        writeFile(m_folder + "/" + arguments.front(), "alt\n");
        auto program = start(arguments);
        // No listed type: saves go to the suffixed name.
        const std::string saved = arguments.front() + " - - - -.test ";
        const std::string window =
            waitForWindow("^" + arguments.front() + " - - - -\\.test $", 60s);
        EXPECT_FALSE(window.empty()) << "the file was not opened";
        if (!window.empty()) {
            std::this_thread::sleep_for(1s); // the editor takes the focus after half a second
            key(window, "x");
            close(window);
        }
        expectCleanExit(*program);
        EXPECT_EQ(readFile(m_folder + "/" + saved), "xalt\r\n");
    }
    EXPECT_EQ(::chdir(previous), 0);
    std::free(previous);
}

// Started with standard error closed (`2>&-`) and no runtime folder, which Qt warns about on
// standard error: the window comes up and works. The same with all three closed.
TEST_F(HostileInput, ClosedStandardDescriptorsAreNoHazard)
{
    for (const std::string closing : {"2>&-", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(closing);
        const std::string path = m_folder + "/ohne.txt";
        writeFile(path, "alt\n");
        ChildProcess program({"/bin/sh", "-c",
                              "unset XDG_RUNTIME_DIR; exec \"$0\" \"$1\" " + closing,
                              LUMEVARA_EXECUTABLE, path},
                             environment());
        const std::string window = waitForWindow("ohne\\.txt$", 60s);
        ASSERT_FALSE(window.empty()) << "no window";
        std::this_thread::sleep_for(1s);
        key(window, "x");
        close(window);
        expectCleanExit(program);
        EXPECT_EQ(readFile(path), "xalt\r\n");
    }
}

#ifdef LUMEVARA_HAVE_X11
// Dropped from a file manager or browser: "localhost" and this machine's name are this machine;
// another host's file and a name with a NUL (a dragged link "foto.jpg%00.txt") are refused
// with the message for a missing file, and the document stays.
TEST_F(HostileInput, DropsOpenOnlyThisMachinesFiles)
{
    writeFile(m_folder + "/vorher.txt", "vorher\n");
    writeFile(m_folder + "/hier.txt", "hier\n");
    writeFile(m_folder + "/dort.txt", "dort\n");
    const std::string picture = "\x89PNG\r\n\x1A\n";
    writeFile(m_folder + "/foto.jpg", picture);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    auto program = start({m_folder + "/vorher.txt"});
    std::string window = waitForWindow("vorher\\.txt$", 60s);
    ASSERT_FALSE(window.empty());
    XdndSource source(m_display);

    for (const std::string &url :
         {"file://" + m_folder + "/foto.jpg%00.txt", "file://anderswo" + m_folder + "/hier.txt"}) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(source.drop(std::stoul(window), url + "\r\n"));
        const std::string message = waitForWindow("^Lumevara$", 60s);
        ASSERT_FALSE(message.empty()) << "no message";
        key(message, "Return");
        EXPECT_EQ(waitForWindow("vorher\\.txt$", 10s), window);
    }
    for (const auto &[url, name] :
         {std::pair{"file://localhost" + m_folder + "/hier.txt", std::string("hier")},
          std::pair{"file://" + std::string(host) + m_folder + "/dort.txt", std::string("dort")}}) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(source.drop(std::stoul(window), url + "\r\n"));
        window = waitForWindow(name + "\\.txt$", 60s);
        EXPECT_FALSE(window.empty()) << "not opened";
    }
    close(window);
    expectCleanExit(*program);
    EXPECT_EQ(readFile(m_folder + "/foto.jpg"), picture);
}
#endif

} // namespace

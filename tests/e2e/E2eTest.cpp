// End-to-end: starts the built program on a private Xvfb display, finds its main window with
// xdotool, types into it, saves with Ctrl+S and closes it as a window manager would; the bytes
// on disk are then compared.
#include "ChildProcess.h"
#include "SaveFiles.h"
#include "ShellAndFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <random>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef LUMEVARA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

using namespace std::chrono_literals;
using e2e::readFile;
using e2e::run;
using e2e::writeFile;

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

// The window's title as the X server holds it for window managers and taskbars: the UTF-8
// _NET_WM_NAME and the ICCCM WM_NAME, joined by " | ".
std::string serverTitles(const std::string &display, unsigned long window)
{
    Display *dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return "no display";
    std::string netName;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 4096, False,
                           XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        netName.assign(reinterpret_cast<const char *>(data), count);
        XFree(data);
    }
    std::string wmName;
    XTextProperty property{};
    if (XGetWMName(dpy, window, &property) && property.value) {
        char **list = nullptr;
        int items = 0;
        if (Xutf8TextPropertyToTextList(dpy, &property, &list, &items) >= Success && items > 0)
            wmName = list[0];
        if (list)
            XFreeStringList(list);
        XFree(property.value);
    }
    XCloseDisplay(dpy);
    return netName + " | " + wmName;
}
#endif

// A private X server and the program's windows on it; skips the test when either tool is missing.
class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto xvfb = findProgram("Xvfb");
        const auto xdotool = findProgram("xdotool");
        if (!xvfb || !xdotool)
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        m_xdotool = *xdotool;

        if (!startServer())
            GTEST_SKIP() << "Xvfb did not start";

        m_folder = m_files.path().string();
        m_state = m_stateFolder.path().string();
    }

    // Starts a private X server and points m_display at it; false when it does not come up.
    bool startServer()
    {
        m_server = std::make_unique<PrivateXServer>();
        m_display = m_server->display();
        return !m_display.empty();
    }

    std::unique_ptr<ChildProcess> start(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> argv{LUMEVARA_EXECUTABLE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(
            argv,
            std::vector<std::string>{"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb",
                                     "ASAN_OPTIONS=detect_leaks=0", "XDG_STATE_HOME=" + m_state});
    }

    std::string xdotool(const std::string &arguments)
    {
        return run("DISPLAY=" + m_display + " " + m_xdotool + " " + arguments + " 2>/dev/null");
    }

    // The one visible window whose title matches the regular expression, waiting for it. The
    // progress of a long open, titled as the program's messages are, does not count.
    std::string waitForWindow(const std::string &titlePattern, std::chrono::seconds timeout)
    {
        std::string window;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (window.empty() && std::chrono::steady_clock::now() < end) {
            std::istringstream found(xdotool("search --onlyvisible --name '" + titlePattern + "'"));
            for (std::string id; std::getline(found, id);)
                if (!isOpenProgress(id))
                    window += (window.empty() ? "" : "\n") + id;
            if (window.empty())
                std::this_thread::sleep_for(200ms);
        }
        EXPECT_EQ(window.find('\n'), std::string::npos) << "more than one window: " << window;
        return window;
    }

    bool isOpenProgress(const std::string &window)
    {
        return run("DISPLAY=" + m_display + " xprop -id " + window + " WM_WINDOW_ROLE 2>/dev/null")
                   .find("\"OpenProgress\"") != std::string::npos;
    }

    // Both titles the server holds for the window are exactly the caption.
    void expectTitle(const std::string &window, const std::string &caption)
    {
#ifdef LUMEVARA_HAVE_X11
        EXPECT_EQ(serverTitles(m_display, std::stoul(window)), caption + " | " + caption);
#else
        EXPECT_EQ(xdotool("getwindowname " + window), caption);
#endif
    }

    void closeWindow(const std::string &window)
    {
#ifdef LUMEVARA_HAVE_X11
        ASSERT_TRUE(sendDeleteWindow(m_display, std::stoul(window)));
#else
        xdotool("windowclose " + window);
#endif
    }

    // Types into the window's focused widget (through the XTEST extension, as a keyboard would);
    // the editor takes the focus half a second after the window appears.
    void type(const std::string &window, const std::string &text)
    {
        xdotool("windowfocus --sync " + window);
        xdotool("type --delay 30 '" + text + "'");
    }

    void key(const std::string &window, const std::string &keys)
    {
        xdotool("windowfocus --sync " + window);
        xdotool("key --delay 30 " + keys);
    }

    static void expectCleanExit(ChildProcess &program, std::chrono::seconds timeout)
    {
        const auto status = program.waitExit(timeout);
        ASSERT_TRUE(status.has_value()) << "the program did not end after its window was closed";
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }

    std::string m_xdotool;
    std::string m_display;
    TempFolder m_files;
    // The program's journals go here, not to the real home, nor among the test's files.
    TempFolder m_stateFolder;
    std::string m_folder;
    std::string m_state;
    std::unique_ptr<PrivateXServer> m_server;
};

// Waits until the file holds the expected bytes (a save runs on the program's own time).
bool waitForBytes(const std::string &path, const std::string &expected,
                  std::chrono::seconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (readFile(path) == expected)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST_F(EndToEnd, ProgramShowsWindowTitledLumevaraAndCloses)
{
    auto program = start({});
    const std::string window = waitForWindow("^Lumevara$", 60s);
    ASSERT_FALSE(window.empty()) << "no visible window titled Lumevara";
    expectTitle(window, "Lumevara");
    closeWindow(window);
    expectCleanExit(*program, 30s);
}

// Opened from the command line, edited with real keystrokes, saved by Ctrl+S and again by
// closing the window: each save writes UTF-8 with CR LF and nothing else.
TEST_F(EndToEnd, TypedTextIsSavedByCtrlSAndByClosing)
{
    const std::string path = m_folder + "/seite.html";
    writeFile(path, "<p>Gr\xC3\xBC\xC3\x9F"
                    "e</p>\nzwei\rdrei");
    auto program = start({path});
    const std::string window = waitForWindow("seite\\.html$", 60s);
    ASSERT_FALSE(window.empty()) << "no window titled with the opened file";
    expectTitle(window, path);
    std::this_thread::sleep_for(1s); // the editor takes the focus after half a second

    type(window, "ab");
    key(window, "ctrl+s");
    EXPECT_TRUE(waitForBytes(path,
                             "ab<p>Gr\xC3\xBC\xC3\x9F"
                             "e</p>\r\nzwei\r\ndrei\r\n",
                             10s))
        << readFile(path);

    key(window, "End Return");
    type(window, "x");
    closeWindow(window);
    expectCleanExit(*program, 30s);
    EXPECT_EQ(readFile(path), "ab<p>Gr\xC3\xBC\xC3\x9F"
                              "e</p>\r\nx\r\nzwei\r\ndrei\r\n");
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The last, topmost, window of the window manager's stacking list, as a decimal id.
std::string topmostWindow(const std::string &display)
{
    const std::string list =
        run("DISPLAY=" + display + " xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
    const std::size_t last = list.rfind("0x");
    return last == std::string::npos ? ""
                                     : std::to_string(std::stoul(list.substr(last), nullptr, 16));
}

// With a window manager that keeps windows in the "above" state on top, as desktops do (fvwm
// honours the state with EWMHUseStateHints and EWMHUseStackingOrderHints), the about window is on
// top of the main window; a box opened meanwhile, here the go-to's error report, must lie above it
// and have the focus, else the program looks frozen.
TEST_F(EndToEnd, ABoxOpenedOverTheAboutWindowLiesAboveItAndTakesTheFocus)
{
    const auto fvwm = findProgram("fvwm");
    if (!fvwm)
        GTEST_SKIP() << "fvwm is not installed (scripts/deps.sh installs it)";
    fs::create_directories(m_state + "/fvwm");
    ChildProcess windowManager(
        {*fvwm, "-f", "/dev/null", "-c",
         "Style * ClickToFocus, EWMHUseStateHints, EWMHUseStackingOrderHints"},
        {"DISPLAY=" + m_display, "HOME=" + m_state, "FVWM_USERDIR=" + m_state + "/fvwm"});
    const auto managing = [this] {
        return run("DISPLAY=" + m_display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                   .find("window id") != std::string::npos;
    };
    for (int i = 0; i < 100 && !managing(); ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(managing()) << "fvwm did not start";

    auto program = start({});
    const std::string window = waitForWindow("^Lumevara$", 60s);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(1s);
    const auto shown = [this](std::size_t count) {
        std::vector<std::string> windows;
        for (int i = 0; i < 100 && windows.size() != count; ++i) {
            std::this_thread::sleep_for(100ms);
            windows = splitLines(xdotool("search --onlyvisible --name '^Lumevara$'"));
        }
        return windows;
    };
    // The about window, the last item of the editor's context menu.
    xdotool("mousemove --window " + window + " 500 400 click 3");
    std::this_thread::sleep_for(500ms);
    xdotool("key Up Return");
    const std::vector<std::string> withAbout = shown(2);
    ASSERT_EQ(withAbout.size(), 2u);
    const std::string about = withAbout[0] == window ? withAbout[1] : withAbout[0];
    ASSERT_EQ(topmostWindow(m_display), about);

    // A line number the go-to rejects, typed into Zeile beside the about window.
    xdotool("mousemove --window " + window + " 130 13 click 1");
    xdotool("key ctrl+a");
    xdotool("type 12a");
    xdotool("key Return");
    std::string box;
    for (const std::string &w : shown(3))
        if (w != window && w != about)
            box = w;
    ASSERT_FALSE(box.empty()) << "no error report";
    EXPECT_EQ(topmostWindow(m_display), box);
    EXPECT_EQ(xdotool("getactivewindow"), box);
    // Under the pointer at its centre is the box, not the about window.
    std::istringstream geometry(xdotool("getwindowgeometry --shell " + box));
    std::map<std::string, int> values;
    for (std::string line; std::getline(geometry, line);)
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    xdotool("mousemove " + std::to_string(values["X"] + values["WIDTH"] / 2) + " " +
            std::to_string(values["Y"] + values["HEIGHT"] / 2));
    EXPECT_NE(xdotool("getmouselocation --shell").find("WINDOW=" + box), std::string::npos);

    // It answers: a click on it, then Enter takes its default, OK.
    xdotool("click 1");
    xdotool("key Return");
    EXPECT_EQ(shown(2).size(), 2u) << "the error report is still open";
    closeWindow(window);
    expectCleanExit(*program, 30s);
}

// A file of an unlisted type is never overwritten: its saves go to the suffixed name.
TEST_F(EndToEnd, UnlistedTypeIsSavedBesideTheOpenedFile)
{
    const std::string path = m_folder + "/daten.bin";
    writeFile(path, "eins\n");
    auto program = start({path});
    const std::string window = waitForWindow("daten\\.bin - - - -\\.test $", 60s);
    ASSERT_FALSE(window.empty()) << "no window titled with the redirected name";
    expectTitle(window, path + " - - - -.test ");
    std::this_thread::sleep_for(1s);
    type(window, "z");
    closeWindow(window);
    expectCleanExit(*program, 30s);
    EXPECT_EQ(readFile(path), "eins\n");
    EXPECT_EQ(readFile(path + " - - - -.test "), "zeins\r\n");
}

// Reopened, a file of an unlisted type finds the work the last session saved at its redirected
// name: neither Ctrl+S nor closing replaces it without a yes, and Enter (the default) keeps it.
TEST_F(EndToEnd, AReopenedUnlistedFileKeepsTheWorkSavedFromItBefore)
{
    const std::string path = m_folder + "/foto2.png";
    const std::string redirected = path + " - - - -.test ";
    writeFile(path, "bild\n");
    {
        auto program = start({path});
        const std::string window = waitForWindow("foto2\\.png - - - -\\.test $", 60s);
        ASSERT_FALSE(window.empty());
        std::this_thread::sleep_for(1s);
        type(window, "Arbeit ");
        closeWindow(window);
        expectCleanExit(*program, 30s);
    }
    ASSERT_EQ(readFile(redirected), "Arbeit bild\r\n");

    auto program = start({path});
    const std::string window = waitForWindow("foto2\\.png - - - -\\.test $", 60s);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(1s);
    key(window, "ctrl+s");
    std::string question = waitForWindow("^Lumevara$", 30s);
    ASSERT_FALSE(question.empty()) << "Ctrl+S replaced the earlier work without a question";
    key(question, "Return");
    std::this_thread::sleep_for(1s);
    closeWindow(window);
    question = waitForWindow("^Lumevara$", 30s);
    ASSERT_FALSE(question.empty()) << "closing replaced the earlier work without a question";
    key(question, "Return");
    EXPECT_FALSE(program->waitExit(2s).has_value()) << "the default answer closed the window";
    EXPECT_EQ(readFile(redirected), "Arbeit bild\r\n");
    EXPECT_EQ(readFile(path), "bild\n");
    ::kill(program->pid(), SIGKILL);
}

// Root opens a file through a link in a shared sticky folder. Another user's link there is not
// followed at all: the open is refused, and nothing is written. A link the kernel's rule follows
// (one of the folder's owner) is followed once: re-pointed at a folder only root may write to
// before the window closes, the text still goes where the file was read.
TEST_F(EndToEnd, ALinkOnThePathIsFollowedOnceAndOnlyWhereTheKernelWould)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give links and folders to another user";
    const uid_t other = 65534;
    for (const bool ownersLink : {false, true}) {
        SCOPED_TRACE(ownersLink ? "the folder owner's link" : "another user's link");
        TempFolder shared, theirs, rootOnly;
        ASSERT_EQ(::chown(shared.path().c_str(), ownersLink ? other : 0, 0), 0);
        ::chmod(shared.path().c_str(), 01777);
        ::chmod(rootOnly.path().c_str(), 0700);
        ASSERT_EQ(::chown(theirs.path().c_str(), other, other), 0);
        const fs::path planted = theirs.write("evil.sh", "echo hallo\n");
        ASSERT_EQ(::chown(planted.c_str(), other, other), 0);
        const fs::path link = shared / "link";
        const auto pointLinkAt = [&](const fs::path &folder) {
            fs::remove(link);
            fs::create_symlink(folder, link);
            ASSERT_EQ(::lchown(link.c_str(), other, other), 0);
        };
        pointLinkAt(theirs.path());

        auto program = start({(link / "evil.sh").string()});
        if (!ownersLink) {
            // The refusal's message comes first; the window then shows no file.
            const std::string message = waitForWindow("^Lumevara$", 60s);
            ASSERT_FALSE(message.empty());
            key(message, "Return");
            std::this_thread::sleep_for(1s);
        }
        const std::string window =
            waitForWindow(ownersLink ? "link/evil\\.sh$" : "^Lumevara$", 60s);
        ASSERT_FALSE(window.empty());
        std::this_thread::sleep_for(1s);
        if (ownersLink)
            type(window, "x");
        pointLinkAt(rootOnly.path());
        closeWindow(window);
        expectCleanExit(*program, 30s);
        EXPECT_TRUE(rootOnly.names().empty());
        EXPECT_EQ(readFile(planted.string()), ownersLink ? "xecho hallo\r\n" : "echo hallo\n");
        EXPECT_EQ(theirs.names(), std::set<std::string>{"evil.sh"});
    }
}

// SIGTERM, SIGHUP and SIGINT (logout, shutdown, kill, Ctrl+C) close the window as its close
// button does: the typed text is saved and the program ends normally.
TEST_F(EndToEnd, TerminationSignalsSaveAsClosingDoes)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string path = m_folder + "/signal.txt";
        writeFile(path, "alt\n");
        auto program = start({path});
        const std::string window = waitForWindow("signal\\.txt$", 60s);
        ASSERT_FALSE(window.empty());
        std::this_thread::sleep_for(1s);
        type(window, "neu");
        // The keys reach the program through the X server; let it take them before the signal.
        std::this_thread::sleep_for(1s);
        ASSERT_EQ(::kill(program->pid(), signal), 0);
        expectCleanExit(*program, 30s);
        EXPECT_EQ(readFile(path), "neualt\r\n");
    }
}

// When the save of a signalled close fails, the window stays with its question instead of the
// program ending; once the cause is gone, the next signal saves and ends it.
TEST_F(EndToEnd, SignalWithAFailedSaveKeepsTheWindowAndItsQuestion)
{
    const std::string path = m_folder + "/gesperrt.txt";
    writeFile(path, "alt\n");
    ::chmod(path.c_str(), 0444);
    auto program = start({path});
    const std::string window = waitForWindow("gesperrt\\.txt$", 60s);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(1s);
    type(window, "neu");
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);

    const std::string question = waitForWindow("^Lumevara$", 30s);
    ASSERT_FALSE(question.empty()) << "no question after the failed save";
    EXPECT_FALSE(program->waitExit(2s).has_value()) << "the program ended with the text unsaved";
    EXPECT_EQ(readFile(path), "alt\n");

    // Enter takes the default answer: keep the window open.
    key(question, "Return");
    EXPECT_FALSE(program->waitExit(2s).has_value());
    ::chmod(path.c_str(), 0644);
    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    expectCleanExit(*program, 30s);
    EXPECT_EQ(readFile(path), "neualt\r\n");
}

// Killed (SIGKILL: nothing of the program runs) a while after typing, started again on the same
// file: the question brings back what was typed, Enter takes it, and closing saves it.
TEST_F(EndToEnd, TextTypedBeforeAKillIsRestoredOnTheNextStart)
{
    const std::string path = m_folder + "/notiz.txt";
    writeFile(path, "alt\n");
    {
        auto program = start({path});
        const std::string window = waitForWindow("notiz\\.txt$", 60s);
        ASSERT_FALSE(window.empty());
        std::this_thread::sleep_for(1s);
        type(window, "Hallo Welt");
        key(window, "Return");
        type(window, "zwei");
        // The journal is synced within a second of the last edit.
        std::this_thread::sleep_for(1500ms);
        ASSERT_EQ(::kill(program->pid(), SIGKILL), 0);
        ASSERT_TRUE(program->waitExit(10s).has_value());
    }
    EXPECT_EQ(readFile(path), "alt\n");

    auto program = start({path});
    const std::string question = waitForWindow("^Lumevara$", 60s);
    ASSERT_FALSE(question.empty()) << "no question about the unsaved edits";
    key(question, "Return"); // the default: Wiederherstellen
    const std::string window = waitForWindow("notiz\\.txt$", 60s);
    ASSERT_FALSE(window.empty());
    closeWindow(window);
    expectCleanExit(*program, 30s);
    EXPECT_EQ(readFile(path), "Hallo Welt\r\nzweialt\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(m_state + "/lumevara")) << "closing removed the journal";
}

// Killed at a random moment while keys are still coming: what was typed more than a second
// before the kill comes back whole, followed by a part of what came after, never anything else.
TEST_F(EndToEnd, AKillWhileTypingLosesAtMostTheLastSecond)
{
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string before = "Vorher getippt";
    const std::string during = "und waehrend des Abbruchs weiter getippt bis zum Ende der Zeile";
    for (int round = 0; round < 3; ++round) {
        const std::string path = m_folder + "/runde" + std::to_string(round) + ".txt";
        writeFile(path, "alt\n");
        {
            auto program = start({path});
            const std::string window = waitForWindow("runde" + std::to_string(round), 60s);
            ASSERT_FALSE(window.empty());
            std::this_thread::sleep_for(1s);
            type(window, before);
            std::thread typing([&] { xdotool("type --delay 30 '" + during + "'"); });
            const auto wait = std::chrono::milliseconds(1100 + random() % 1500);
            std::this_thread::sleep_for(wait);
            ::kill(program->pid(), SIGKILL);
            typing.join();
            ASSERT_TRUE(program->waitExit(10s).has_value());
        }
        auto program = start({path});
        const std::string question = waitForWindow("^Lumevara$", 60s);
        ASSERT_FALSE(question.empty()) << "no question in round " << round;
        key(question, "Return");
        const std::string window = waitForWindow("runde" + std::to_string(round), 60s);
        ASSERT_FALSE(window.empty());
        closeWindow(window);
        expectCleanExit(*program, 30s);
        const std::string saved = readFile(path);
        ASSERT_TRUE(saved.starts_with(before)) << saved;
        ASSERT_TRUE(saved.ends_with("alt\r\n")) << saved;
        const std::string tail = saved.substr(before.size(), saved.size() - before.size() - 5);
        EXPECT_TRUE(during.starts_with(tail)) << "round " << round << ": " << saved;
    }
}

// The X server goes away (killed, as a crashed session would): the program cannot close its
// window or save, and ends. On a new server the typed text comes back.
TEST_F(EndToEnd, TextTypedBeforeTheXServerWentAwayIsRestored)
{
    const std::string path = m_folder + "/sitzung.txt";
    writeFile(path, "alt\n");
    {
        auto program = start({path});
        const std::string window = waitForWindow("sitzung\\.txt$", 60s);
        ASSERT_FALSE(window.empty());
        std::this_thread::sleep_for(1s);
        type(window, "vor dem Absturz");
        std::this_thread::sleep_for(1500ms);
        m_server->kill(); // as a crash would
        ASSERT_TRUE(program->waitExit(30s).has_value()) << "the program outlived its display";
    }
    EXPECT_EQ(readFile(path), "alt\n");

    ASSERT_TRUE(startServer());
    auto program = start({path});
    const std::string question = waitForWindow("^Lumevara$", 60s);
    ASSERT_FALSE(question.empty()) << "no question about the unsaved edits";
    key(question, "Return");
    const std::string window = waitForWindow("sitzung\\.txt$", 60s);
    ASSERT_FALSE(window.empty());
    closeWindow(window);
    expectCleanExit(*program, 30s);
    EXPECT_EQ(readFile(path), "vor dem Absturzalt\r\n");
}

// Names in the folder besides the given one (a save's temporary file, say).
std::vector<std::string> otherNames(const std::string &folder, const std::string &name)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename() != name)
            names.push_back(entry.path().filename().string());
    return names;
}

// A killed save's temporary file goes as soon as the file is opened again, not only at its next
// save; the one a running save holds stays.
TEST_F(EndToEnd, OpeningAFileRemovesWhatAKilledSaveOfItLeft)
{
    const std::string path = m_folder + "/notiz.txt";
    writeFile(path, "alt\n");
    const std::string side = m_folder + "/.lumevara-" + document::sideFileKey(path) + "-";
    writeFile(side + "0000dead.tmp", std::string(1 << 20, 'x'));
    writeFile(side + "0000beef.tmp", "laufend");
    const int running = ::open((side + "0000beef.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    auto program = start({path});
    const std::string window = waitForWindow("notiz\\.txt$", 60s);
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(otherNames(m_folder, "notiz.txt"),
              std::vector<std::string>{fs::path(side + "0000beef.tmp").filename().string()});
    closeWindow(window);
    expectCleanExit(*program, 30s);
    ::close(running);
    EXPECT_EQ(readFile(path), "alt\r\n");
}

// On a disk with no room for a second copy of the file, Ctrl+S still saves it: in place, its
// old bytes kept meanwhile in the state folder (on another file system here), which is empty
// again afterwards.
TEST_F(EndToEnd, ANearlyFullDiskStillTakesASaveThatFitsInPlace)
{
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of our own (needs root or user namespaces)";
    TempFolder disk;
    if (!disk.mountTmpfs("size=256k"))
        GTEST_SKIP() << "a small tmpfs cannot be mounted here";
    std::string text;
    while (text.size() < 150 * 1024)
        text += "Zeile mit etwas Text\r\n";
    const std::string path = (disk / "voll.txt").string();
    writeFile(path, text);

    auto program = start({path});
    const std::string window = waitForWindow("voll\\.txt$", 60s);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(1s);
    type(window, "x");
    key(window, "ctrl+s");
    EXPECT_TRUE(waitForBytes(path, "x" + text, 10s)) << "the save did not happen";
    closeWindow(window);
    expectCleanExit(*program, 30s);
    EXPECT_EQ(readFile(path), "x" + text);
    EXPECT_EQ(disk.names(), std::set<std::string>{"voll.txt"});
    EXPECT_TRUE(fs::is_empty(m_state + "/lumevara"));
}

// SIGTERM while a large save is being written: the save finishes, closing saves once more, and
// the file is whole with no temporary file left. 64 MB by default, 1 GB with
// LUMEVARA_E2E_LARGE=1.
TEST_F(EndToEnd, SigtermDuringALargeSaveLetsItFinish)
{
    const bool large = std::getenv("LUMEVARA_E2E_LARGE") != nullptr;
    const std::size_t size = large ? std::size_t(1) << 30 : std::size_t(64) << 20;
    std::string text;
    text.reserve(size + 64);
    while (text.size() < size)
        text += "<p>Zeile mit etwas Text, Gr\xC3\xBC\xC3\x9F"
                "e</p>\r\n";
    const std::string path = m_folder + "/gross.html";
    writeFile(path, text);

    auto program = start({path});
    const std::string window = waitForWindow("gross\\.html$", 600s);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(1s);
    type(window, "Q");
    std::this_thread::sleep_for(1s);
    key(window, "ctrl+s");

    // The signal goes out as soon as the save's temporary file is there.
    bool duringSave = false;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!duringSave && std::chrono::steady_clock::now() < end) {
        duringSave = !otherNames(m_folder, "gross.html").empty();
        if (!duringSave)
            std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    EXPECT_TRUE(duringSave) << "the save was over before the signal";
    expectCleanExit(*program, 600s);

    EXPECT_TRUE(otherNames(m_folder, "gross.html").empty());
    const std::string saved = readFile(path);
    EXPECT_EQ(saved.size(), text.size() + 1);
    EXPECT_TRUE(saved == "Q" + text) << "the file is not the whole new text";
}

// Large files, run on request (LUMEVARA_E2E_LARGE=1): a 1 GB web-source file and a 50 MB single
// line are opened, edited, saved and closed; the peak resident memory is printed.
class LargeEndToEnd : public EndToEnd, public ::testing::WithParamInterface<const char *>
{
};

std::string largeText(const std::string &kind)
{
    if (kind == "one-line")
        return std::string(50u << 20, 'a') + "\n";
    static const char *const lines[] = {"<div class=\"row\">\t<span>Gr\xC3\xBC\xC3\x9F"
                                        "e aus K\xC3\xB6ln</span></div>\n",
                                        "<?php echo $zeile; ?>\n",
                                        "  .box { margin: 0 4px; color: #333; }\n",
                                        "function f(a, b) { return a + b; } // Rechnung\n", "\n"};
    std::string text;
    text.reserve((1u << 30) + 100);
    for (std::size_t i = 0; text.size() < (1u << 30); ++i)
        text += lines[i % 5];
    return text;
}

TEST_P(LargeEndToEnd, OpenEditSaveClose)
{
    if (!std::getenv("LUMEVARA_E2E_LARGE"))
        GTEST_SKIP() << "set LUMEVARA_E2E_LARGE=1 to run";
    const std::string kind = GetParam();
    const std::string path = m_folder + "/gross.txt";
    std::string text = largeText(kind);
    writeFile(path, text);
    const std::uintmax_t size = text.size();

    const auto begin = std::chrono::steady_clock::now();
    auto program = start({path});
    const std::string window = waitForWindow("gross\\.txt$", 600s);
    ASSERT_FALSE(window.empty());
    const double openSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::this_thread::sleep_for(1s);
    type(window, "Q");
    closeWindow(window);
    expectCleanExit(*program, 600s);

    std::ifstream in(path, std::ios::binary);
    char first = 0;
    in.get(first);
    EXPECT_EQ(first, 'Q');
    std::printf("%s: %.0f MB, window with the file after %.1f s, peak resident %.0f MB (%.2f x)\n",
                kind.c_str(), size / 1048576.0, openSeconds, program->peakKiB() / 1024.0,
                program->peakKiB() * 1024.0 / double(size));
}

INSTANTIATE_TEST_SUITE_P(Files, LargeEndToEnd, ::testing::Values("web-source", "one-line"));

constexpr std::uint64_t FnvStart = 0xcbf29ce484222325ull;

std::uint64_t fnv(std::uint64_t h, std::string_view bytes)
{
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The hash of what a save writes (CR LF line ends) of `text` with "Q" typed at its start, and
// with every "div" replaced by "span" when `replaced`.
std::uint64_t savedHash(const std::string &text, bool replaced)
{
    std::uint64_t h = fnv(FnvStart, "Q");
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        line.assign(text, at, end - at);
        for (std::size_t p = 0; replaced && (p = line.find("div", p)) != std::string::npos; p += 4)
            line.replace(p, 3, "span");
        h = fnv(fnv(h, line), "\r\n");
        at = end + 1;
    }
    return h;
}

std::uint64_t fileHash(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string block(std::size_t(16) << 20, '\0');
    std::uint64_t h = FnvStart;
    while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0)
        h = fnv(h, std::string_view(block.data(), std::size_t(in.gcount())));
    return h;
}

// The size of the one journal in the state folder (0 while there is none).
std::uintmax_t journalSize(const std::string &state)
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(state + "/lumevara", error))
        if (entry.path().extension() == ".journal")
            return entry.file_size(error);
    return 0;
}

// SIGKILL while the replace-all of a 1 GB file is being journaled (its ranges, some 200 MB, on
// their way to the disk), started again on the same file: the restore brings back the typed
// character and, when its record was whole, the replace-all; the file saved on closing is
// exactly one of the two texts. Run on request (LUMEVARA_E2E_LARGE=1).
TEST_F(EndToEnd, AKillWhileALargeReplaceAllIsJournaledLosesNothingElse)
{
    if (!std::getenv("LUMEVARA_E2E_LARGE"))
        GTEST_SKIP() << "set LUMEVARA_E2E_LARGE=1 to run";
    const auto begin = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    std::string text = largeText("web-source");
    while (text.ends_with("\n\n"))
        text.pop_back();
    const std::string path = m_folder + "/ersetzen.txt";
    writeFile(path, text);
    const std::uint64_t typedOnly = savedHash(text, false);
    const std::uint64_t withReplaceAll = savedHash(text, true);
    text = std::string();

    std::uintmax_t killedAt = 0;
    {
        auto program = start({path});
        const std::string window = waitForWindow("ersetzen\\.txt$", 600s);
        ASSERT_FALSE(window.empty());
        std::this_thread::sleep_for(1s);
        type(window, "Q");
        const auto synced = std::chrono::steady_clock::now() + 60s;
        while (journalSize(m_state) == 0 && std::chrono::steady_clock::now() < synced)
            std::this_thread::sleep_for(100ms);
        const std::uintmax_t typed = journalSize(m_state);
        ASSERT_GT(typed, 0u) << "the typed character was not journaled";

        // Ctrl+H opens the replace boxes; "Los" (at the left of the bar) replaces all.
        key(window, "ctrl+h");
        xdotool("type --delay 30 div");
        xdotool("key Tab");
        xdotool("type --delay 30 span");
        xdotool("mousemove --window " + window + " 44 57 click 1");
        std::printf("replace-all started after %.1f s\n", seconds());
        std::fflush(stdout); // not again from the next child's copy of the buffer
        const auto end = std::chrono::steady_clock::now() + 600s;
        while ((killedAt = journalSize(m_state)) <= typed + 4096 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(::kill(program->pid(), SIGKILL), 0);
        ASSERT_TRUE(program->waitExit(60s).has_value());
        ASSERT_GT(killedAt, typed + 4096) << "the replace-all was never journaled";
        std::printf("killed after %.1f s with %ju journal bytes written\n", seconds(), killedAt);
        std::fflush(stdout);
    }

    auto program = start({path});
    const std::string question = waitForWindow("^Lumevara$", 600s);
    ASSERT_FALSE(question.empty()) << "no question about the unsaved edits";
    key(question, "Return");
    const std::string window = waitForWindow("ersetzen\\.txt$", 600s);
    ASSERT_FALSE(window.empty());
    closeWindow(window);
    expectCleanExit(*program, 900s);
    const std::uint64_t saved = fileHash(path);
    EXPECT_TRUE(saved == typedOnly || saved == withReplaceAll)
        << "the saved text is neither the typed one nor the replaced one";
    std::printf("restored %s; done after %.1f s\n",
                saved == withReplaceAll ? "the replace-all" : "the typing only", seconds());
}

} // namespace

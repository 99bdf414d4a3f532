// End-to-end recovery after kills: the real program on its own Xvfb display, killed with SIGKILL
// and started again. What comes back is exactly what was typed or pasted; a changed file or a
// damaged journal is said plainly and keeps what it holds; a state folder of another user is not
// used at all.
#include "ChildProcess.h"
#include "FileIdentity.h"
#include "Journal.h"
#include "ShellAndFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using e2e::readFile;
using e2e::run;
using e2e::writeFile;

class RecoveryEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto xdotool = findProgram("xdotool");
        if (!findProgram("Xvfb") || !xdotool || !findProgram("xprop"))
            GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
        m_xdotool = *xdotool;
        m_server = std::make_unique<PrivateXServer>();
        m_display = m_server->display();
        if (m_display.empty())
            GTEST_SKIP() << "Xvfb did not start";
        m_folder = m_files.path().string();
        m_state = m_stateFolder.path().string();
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

    bool isOpenProgress(const std::string &window)
    {
        return run("DISPLAY=" + m_display + " xprop -id " + window + " WM_WINDOW_ROLE 2>/dev/null")
                   .find("\"OpenProgress\"") != std::string::npos;
    }

    // A visible window whose title matches, the open progress and `other` aside; empty after
    // the timeout.
    std::string waitForWindow(const std::string &titlePattern, std::chrono::seconds timeout,
                              const std::string &other = {})
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            std::istringstream found(xdotool("search --onlyvisible --name '" + titlePattern + "'"));
            for (std::string id; std::getline(found, id);)
                if (id != other && !isOpenProgress(id))
                    return id;
            std::this_thread::sleep_for(200ms);
        }
        return {};
    }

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

    // Closes the program as its close button does (a termination signal does the same): the
    // document is saved, and it ends.
    static void closeProgram(ChildProcess &program) { ::kill(program.pid(), SIGTERM); }

    static void expectCleanExit(ChildProcess &program, std::chrono::seconds timeout)
    {
        const auto status = program.waitExit(timeout);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }

    static void kill9(ChildProcess &program)
    {
        ASSERT_EQ(::kill(program.pid(), SIGKILL), 0);
        ASSERT_TRUE(program.waitExit(30s).has_value());
    }

    // Opens `path`, lets `edit` work on its window, waits for the journal to be synced and
    // kills the program.
    template <class Edit>
    void editAndKill(const std::string &path, const std::string &title, Edit edit)
    {
        auto program = start({path});
        const std::string window = waitForWindow(title, 120s);
        ASSERT_FALSE(window.empty()) << "no window " << title;
        std::this_thread::sleep_for(1s); // the editor takes the focus after half a second
        edit(window);
        std::this_thread::sleep_for(2s); // synced within a second of the last edit
        kill9(*program);
    }

    std::vector<std::string> stateNames(const std::string &suffix = {})
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(m_state + "/lumevara", error))
            if (entry.path().string().ends_with(suffix))
                names.push_back(entry.path().filename().string());
        return names;
    }

    // The size of the journals in the state folder.
    std::uintmax_t journalBytes()
    {
        std::uintmax_t bytes = 0;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(m_state + "/lumevara", error))
            if (entry.path().extension() == ".journal")
                bytes += entry.file_size(error);
        return bytes;
    }

    std::string m_xdotool;
    std::string m_display;
    TempFolder m_files;
    TempFolder m_stateFolder;
    std::string m_folder;
    std::string m_state;
    std::unique_ptr<PrivateXServer> m_server;
};

// The title of the message boxes and questions: the program's name alone.
constexpr const char *BoxTitle = "^Lumevara$";

// A paste of more than 64 MiB between typed keys, then a kill: all three come back.
TEST_F(RecoveryEndToEnd, ALargePasteBetweenTypedKeysIsRestored)
{
    const auto xclip = findProgram("xclip");
    if (!xclip)
        GTEST_SKIP() << "xclip is not installed";
    const std::string path = m_folder + "/notiz.txt";
    writeFile(path, "alt\n");
    std::string pasted;
    while (pasted.size() < (std::size_t(70) << 20))
        pasted += "<p>eingefuegte Zeile mit etwas Text</p>\n";
    const std::string source = m_folder + "/quelle";
    writeFile(source, pasted);
    editAndKill(path, "notiz\\.txt$", [&](const std::string &window) {
        type(window, "a");
        ChildProcess owner({*xclip, "-quiet", "-selection", "clipboard", "-i", source},
                           {"DISPLAY=" + m_display});
        std::this_thread::sleep_for(1s);
        key(window, "ctrl+v");
        // Typing goes on once the paste is in: its record is on the disk then.
        const auto end = std::chrono::steady_clock::now() + 300s;
        while (journalBytes() < pasted.size() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(200ms);
        ASSERT_GE(journalBytes(), pasted.size()) << "the paste was not journaled";
        type(window, "b");
    });

    auto program = start({path});
    const std::string question = waitForWindow(BoxTitle, 120s);
    ASSERT_FALSE(question.empty()) << "no question about the unsaved edits";
    key(question, "Return");
    const std::string window = waitForWindow("notiz\\.txt$", 60s);
    ASSERT_FALSE(window.empty());
    closeProgram(*program);
    expectCleanExit(*program, 300s);
    std::string expected = "a" + pasted + "balt\n";
    std::string saved;
    for (std::size_t at = 0; at < expected.size();) {
        const std::size_t end = expected.find('\n', at);
        saved += expected.substr(at, end - at) + "\r\n";
        at = end + 1;
    }
    const std::string got = readFile(path);
    EXPECT_EQ(got.size(), saved.size());
    EXPECT_TRUE(got == saved) << "the restored text is not what was typed and pasted";
}

// The file shrank after the kill: the edits' positions mean nothing in it now. They are rebuilt
// on the copy of the text they were made on, kept beside the journal, into a file of their own;
// without that copy nothing is rebuilt, and the journal stays.
TEST_F(RecoveryEndToEnd, AFileChangedAfterTheKillIsNeverReplayedOnto)
{
    for (const bool withCopy : {true, false}) {
        SCOPED_TRACE(withCopy ? "with the copy" : "without the copy");
        const std::string path = m_folder + "/bericht.txt";
        writeFile(path, "eine lange erste Zeile\nzweite Zeile\n");
        editAndKill(path, "bericht\\.txt$", [&](const std::string &window) {
            key(window, "ctrl+End");
            type(window, "Wort");
        });
        const std::vector<std::string> journals = stateNames(".journal");
        ASSERT_EQ(journals.size(), 1u);
        const std::string journalPath = m_state + "/lumevara/" + journals.front();
        ASSERT_TRUE(std::filesystem::exists(journalPath + ".base"));
        if (!withCopy)
            std::filesystem::remove(journalPath + ".base");
        const std::string journal = readFile(journalPath);
        writeFile(path, "kurz\n");

        auto program = start({path});
        const std::string window = waitForWindow("bericht\\.txt$", 60s);
        ASSERT_FALSE(window.empty()) << "the window comes first";
        const std::string box = waitForWindow(BoxTitle, 60s);
        ASSERT_FALSE(box.empty()) << "nothing said about the edits";
        key(box, "Return"); // OK, or Behalten
        closeProgram(*program);
        expectCleanExit(*program, 30s);
        EXPECT_EQ(readFile(path), "kurz\r\n") << "nothing was replayed onto the changed file";
        const std::vector<std::string> texts = stateNames(".txt");
        if (withCopy) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(readFile(m_state + "/lumevara/" + texts.front()),
                      "eine lange erste Zeile\r\nzweite ZeileWort\r\n");
            EXPECT_FALSE(std::filesystem::exists(journalPath));
            std::filesystem::remove(m_state + "/lumevara/" + texts.front());
        } else {
            EXPECT_TRUE(texts.empty());
            EXPECT_EQ(readFile(journalPath), journal);
        }
    }
}

// A byte flipped in the middle of the journal: the question says that only a part can be
// restored; restoring gives that part, and the damaged journal stays beside it until a save.
TEST_F(RecoveryEndToEnd, ADamagedJournalIsSaidAndKeptUntilTheSave)
{
    const std::string path = m_folder + "/liste.txt";
    writeFile(path, "x\n");
    editAndKill(path, "liste\\.txt$", [&](const std::string &window) {
        type(window, "eins");
        std::this_thread::sleep_for(1500ms); // on the disk before the next records
        key(window, "Home");
        type(window, "zwei");
        std::this_thread::sleep_for(1500ms);
        key(window, "End");
        type(window, "drei");
    });
    const std::vector<std::string> journals = stateNames(".journal");
    ASSERT_EQ(journals.size(), 1u);
    const std::string journalPath = m_state + "/lumevara/" + journals.front();
    std::string journal = readFile(journalPath);
    // The "w" of "zwei", past the header with the file's name.
    const std::size_t second = journal.find('w', journal.find("liste.txt") + 9);
    ASSERT_NE(second, std::string::npos);
    journal[second] ^= 0x20;
    writeFile(journalPath, journal);

    auto program = start({path});
    const std::string question = waitForWindow(BoxTitle, 60s);
    ASSERT_FALSE(question.empty());
    key(question, "Return");
    const std::string window = waitForWindow("liste\\.txt$", 60s);
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(stateNames(".journal-damaged").size(), 1u) << "the damaged journal is kept";
    std::this_thread::sleep_for(1s); // the editor takes the focus after half a second
    key(window, "ctrl+s");
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (readFile(path) == "x\n" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms);
    const std::string saved = readFile(path);
    // Typing may have made more than one record of "zwei": its "z" may be before the damage.
    EXPECT_TRUE(saved == "einsx\r\n" || saved == "zeinsx\r\n")
        << "not the readable part: " << saved;
    EXPECT_TRUE(stateNames(".journal-damaged").empty()) << "gone once the user has saved";
    closeProgram(*program);
    expectCleanExit(*program, 30s);
}

// A file of an unlisted type saves to its redirect target; the edits after that save are still
// found when the file is opened again, here through a symbolic link to it, and rebuilt on the
// redirect target's text as saved.
TEST_F(RecoveryEndToEnd, EditsAfterARedirectedSaveAreFoundUnderTheOpenedFile)
{
    const std::string path = m_folder + "/foto.png";
    writeFile(path, "bild\n");
    const std::string link = m_folder + "/verweis.png";
    std::filesystem::create_symlink(path, link);
    editAndKill(path, "foto\\.png", [&](const std::string &window) {
        type(window, "A");
        key(window, "ctrl+s");
        std::this_thread::sleep_for(1s);
        type(window, "B");
    });
    EXPECT_EQ(readFile(path + " - - - -.test "), "Abild\r\n");

    auto program = start({link});
    const std::string box = waitForWindow(BoxTitle, 60s);
    ASSERT_FALSE(box.empty()) << "nothing offered";
    key(box, "Return");
    const std::vector<std::string> texts = stateNames(".txt");
    ASSERT_EQ(texts.size(), 1u) << "the text is rebuilt on the redirect target as saved";
    EXPECT_EQ(readFile(m_state + "/lumevara/" + texts.front()), "ABbild\r\n");
    const std::string window = waitForWindow("verweis\\.png", 60s);
    ASSERT_FALSE(window.empty());
    closeProgram(*program);
    expectCleanExit(*program, 30s);
}

// The file was deleted after the kill: no open finds its journal, so the start offers it, with
// the file's name; taking it creates the file with the edits (on the copy of its text kept
// beside the journal). What the killed run left besides the journal goes.
TEST_F(RecoveryEndToEnd, AJournalWhoseFileIsGoneIsOfferedAtTheStart)
{
    const std::string path = m_folder + "/geloescht.txt";
    writeFile(path, "alt\n");
    editAndKill(path, "geloescht\\.txt$", [&](const std::string &window) { type(window, "neu"); });
    ASSERT_EQ(stateNames(".journal").size(), 1u);
    const std::string journalPath = m_state + "/lumevara/" + stateNames(".journal").front();
    writeFile(journalPath + ".new", std::string(1 << 20, 'x')); // as a killed write leaves it
    std::filesystem::remove(path);

    auto program = start({});
    const std::string window = waitForWindow(BoxTitle, 60s); // the main window comes first
    ASSERT_FALSE(window.empty());
    const std::string question = waitForWindow(BoxTitle, 60s, window);
    ASSERT_FALSE(question.empty()) << "the journal is not offered";
    key(question, "alt+n"); // Neu anlegen (Behalten is the default)
    std::this_thread::sleep_for(1s);
    const std::string made = waitForWindow(BoxTitle, 60s, window);
    ASSERT_FALSE(made.empty()) << "not told that the file was made";
    key(made, "Return");
    EXPECT_EQ(readFile(path), "neualt\r\n");
    EXPECT_TRUE(stateNames(".journal").empty());
    EXPECT_TRUE(stateNames(".new").empty()) << "debris of a killed write stayed";
    EXPECT_TRUE(stateNames(".base").empty());
    ::kill(program->pid(), SIGTERM);
    expectCleanExit(*program, 30s);
}

// The state folder's file system is full: the user is told once; typing goes on. Once there is
// room again, the next edit after a pause journals the whole text as it is, and the user hears
// that it is journaled again; a kill after that loses nothing.
TEST_F(RecoveryEndToEnd, AJournalIsWrittenAgainOnceTheDiskHasRoom)
{
    TempFolder small;
    if (!small.mountTmpfs("size=1m,mode=0700"))
        GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root in a mount namespace)";
    m_state = small.path().string();
    const std::string filler = m_state + "/fueller";
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, 'f');
        while (out.write(block.data(), std::streamsize(block.size())))
            ;
    }
    const std::string path = m_folder + "/voll.txt";
    writeFile(path, "alt\n");
    auto program = start({path});
    const std::string window = waitForWindow("voll\\.txt$", 60s);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(1s);
    type(window, "eins ");
    const std::string failed = waitForWindow(BoxTitle, 30s);
    ASSERT_FALSE(failed.empty()) << "not told that nothing is journaled";
    key(failed, "Return");
    type(window, "zwei ");
    std::filesystem::remove(filler);
    std::this_thread::sleep_for(6s); // the pause before the next try
    type(window, "d");               // a key after the box would answer it
    const std::string back = waitForWindow(BoxTitle, 30s);
    ASSERT_FALSE(back.empty()) << "not told that the journal is written again";
    key(back, "Return");
    type(window, "rei ");
    std::this_thread::sleep_for(2s);
    kill9(*program);

    program = start({path});
    const std::string question = waitForWindow(BoxTitle, 60s);
    ASSERT_FALSE(question.empty()) << "nothing offered";
    key(question, "Return");
    const std::string again = waitForWindow("voll\\.txt$", 60s);
    ASSERT_FALSE(again.empty());
    closeProgram(*program);
    expectCleanExit(*program, 30s);
    EXPECT_EQ(readFile(path), "eins zwei drei alt\r\n");
}

// SIGTERM while the recovery question is up (it comes after the main window): the question is
// answered, then the program saves as closing does and ends.
TEST_F(RecoveryEndToEnd, ASignalDuringTheRecoveryQuestionSavesOnceItIsAnswered)
{
    const std::string path = m_folder + "/signal.txt";
    writeFile(path, "alt\n");
    editAndKill(path, "signal\\.txt$", [&](const std::string &window) { type(window, "neu"); });

    auto program = start({path});
    const std::string question = waitForWindow(BoxTitle, 60s);
    ASSERT_FALSE(question.empty());
    EXPECT_FALSE(waitForWindow("signal\\.txt$", 1s).empty())
        << "the question came before the main window";
    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(program->waitExit(0s).has_value()) << "ended with the question open";
    key(question, "Return");
    expectCleanExit(*program, 30s);
    EXPECT_EQ(readFile(path), "neualt\r\n");
}

// SIGTERM while "Datei nicht gefunden" is up at the start, before there is a window: the request
// is kept, and once the box is answered the program closes as its close button would.
TEST_F(RecoveryEndToEnd, ASignalDuringAStartUpMessageIsNotLost)
{
    auto program = start({m_folder + "/fehlt.txt"});
    const std::string box = waitForWindow(BoxTitle, 60s);
    ASSERT_FALSE(box.empty()) << "no message about the missing file";
    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    std::this_thread::sleep_for(1s);
    key(box, "Return");
    expectCleanExit(*program, 30s);
}

// Root started with another user's state folder (as sudo -E leaves it): nothing there is read
// or written, planted files included; the user is told once.
TEST_F(RecoveryEndToEnd, AStateFolderOfAnotherUserIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    const auto setpriv = findProgram("setpriv");
    if (!setpriv)
        GTEST_SKIP() << "setpriv is not installed";
    ASSERT_EQ(::chown(m_state.c_str(), 65534, 65534), 0);
    const std::string secret = m_folder + "/geheim.txt";
    writeFile(secret, "nur fuer root\n");
    ::chmod(secret.c_str(), 0600);
    const std::string path = m_folder + "/root.txt";
    writeFile(path, "alt\n");
    // The other user plants a journal that names the root-only file, and a world-writable
    // file at the name the next journal of the opened file would be written under.
    document::JournalBase base{secret, *document::fileIdentity(secret), 0};
    const std::string slot = document::journalKey(path);
    writeFile(
        m_folder + "/planted",
        document::encodeJournalHeader(base) +
            document::encodeJournalEdit({document::JournalEdit::Kind::Replace, 0, 0, {}, "x"}));
    ::chmod((m_folder + "/planted").c_str(), 0644);
    const std::string plant = "mkdir -m 700 " + m_state + "/lumevara && cd " + m_state +
                              "/lumevara && cp " + m_folder + "/planted " + slot +
                              ".journal && : > " + slot + ".journal.new && chmod 666 " + slot +
                              ".journal.new";
    const ProcessResult planted = runProcess(
        {*setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", plant});
    ASSERT_EQ(planted.exitCode, 0) << planted.output;
    const std::string journal = readFile(m_state + "/lumevara/" + slot + ".journal");

    auto program = start({path});
    const std::string box = waitForWindow(BoxTitle, 60s);
    ASSERT_FALSE(box.empty()) << "not told that the folder is not used";
    key(box, "Return");
    const std::string window = waitForWindow("root\\.txt$", 60s);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(1s);
    type(window, "tippt");
    std::this_thread::sleep_for(2s);
    for (const auto &entry : std::filesystem::directory_iterator(m_state + "/lumevara")) {
        struct stat info
        {
        };
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u) << entry.path() << " made by root";
    }
    EXPECT_EQ(readFile(m_state + "/lumevara/" + slot + ".journal.new"), "") << "written by root";
    EXPECT_EQ(readFile(m_state + "/lumevara/" + slot + ".journal"), journal);
    kill9(*program);
}

} // namespace

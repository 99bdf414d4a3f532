// Save fault injection on real file systems, through lumevara_save_probe: every failure leaves
// the old file byte for byte (a kill leaves the old or the new file whole), shows the message of
// its kind, leaves no temporary file, and the next save works once the cause is gone.
#include "ChildProcess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string oldBytes = "alte Zeile 1\r\nalte Zeile 2\r\n";
const std::string newText = "neue Zeile 1\nneue Zeile 2\nGr\xc3\xbc\xc3\x9f"
                            "e";
const std::string newBytes = "neue Zeile 1\r\nneue Zeile 2\r\nGr\xc3\xbc\xc3\x9f"
                             "e\r\n";

std::string createMessage(const fs::path &path, const std::string &reason)
{
    return "Fehler beim Speichern der Datei: Die Datei „" + path.string() +
           "“ kann nicht geschrieben werden (" + reason + ").";
}

std::string writeMessage(const fs::path &path, const std::string &reason)
{
    return "Unerwarteter Fehler beim Speichern: Das Schreiben der Datei „" + path.string() +
           "“ ist fehlgeschlagen (" + reason + "); die Datei ist unverändert.";
}

// Side files of saves: temporary files (".tmp") and backups of in-place saves (".bak").
bool isSideFile(const std::string &name, const char *suffix)
{
    return name.starts_with(".lumevara-") && name.ends_with(suffix);
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The document text handed to the probe lives in a folder of its own, readable by everyone.
// The probe's state folder (for backups that cannot go beside their file) is one of its own too,
// in a folder where everyone may make one, sticky as /tmp is: a state folder is used only by the
// user it belongs to, and only where nobody else can swap it.
class Probe
{
public:
    Probe() : m_stateHome(m_inputs / "state")
    {
        fs::create_directory(m_stateHome);
        fs::permissions(m_stateHome, fs::perms(01777));
    }

    // Gives the probe another state folder's parent (a small file system, say).
    void setStateHome(const fs::path &home) { m_stateHome = home; }

    ProcessResult save(const fs::path &target, const std::string &text,
                       const std::vector<std::string> &prefix = {},
                       const std::vector<std::string> &options = {},
                       std::optional<std::chrono::microseconds> killAfter = std::nullopt)
    {
        writeFile(textFile(), text);
        return saveFile(target, prefix, options, killAfter);
    }

    // Saves the text already in textFile().
    ProcessResult saveFile(const fs::path &target, const std::vector<std::string> &prefix = {},
                           const std::vector<std::string> &options = {},
                           std::optional<std::chrono::microseconds> killAfter = std::nullopt)
    {
        fs::permissions(textFile(), fs::perms(0644));
        std::vector<std::string> argv = options;
        argv.push_back(target.string());
        argv.push_back(textFile().string());
        return run(prefix, argv, killAfter);
    }

    // What the window shows when it opens `file`: its message, or the notice of an open.
    ProcessResult open(const fs::path &file) { return run({}, {"--open", file.string()}); }

    fs::path textFile() const { return m_inputs / "text"; }
    fs::path stateFolder() const { return m_stateHome / "lumevara"; }

private:
    ProcessResult run(const std::vector<std::string> &prefix, const std::vector<std::string> &args,
                      std::optional<std::chrono::microseconds> killAfter = std::nullopt)
    {
        std::vector<std::string> argv = prefix;
        argv.push_back(LUMEVARA_SAVE_PROBE);
        argv.insert(argv.end(), args.begin(), args.end());
        // LeakSanitizer cannot run under strace's ptrace.
        ProcessResult result = runProcess(
            argv, {"ASAN_OPTIONS=detect_leaks=0", "XDG_STATE_HOME=" + m_stateHome.string()},
            killAfter);
        while (!result.output.empty() && result.output.back() == '\n')
            result.output.pop_back();
        return result;
    }

    TempFolder m_inputs;
    fs::path m_stateHome;
};

// True when this process got a mount namespace of its own (root, or a sandbox that allows it).
bool privateMounts()
{
    static const bool done = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
}

bool canTrace()
{
    static const bool works =
        findProgram("strace") &&
        runProcess({"strace", "-qq", "-o", "/dev/null", "true"}).exitCode == 0;
    return works;
}

std::vector<std::string> asNobody()
{
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

TEST(SaveFaults, PermissionDeniedForAnUnprivilegedUser)
{
    if (::geteuid() != 0 || !findProgram("setpriv"))
        GTEST_SKIP() << "needs root and setpriv to act as the user nobody (root ignores "
                        "permission bits)";
    struct Case
    {
        const char *name;
        fs::perms folderMode;
        fs::perms fileMode;
        bool saves; // the file itself is writable, only the folder takes no new file
        fs::perms folderModeFixed;
        fs::perms fileModeFixed;
    };
    const Case cases[] = {
        {"read-only folder and file", fs::perms(0755), fs::perms(0644), false, fs::perms(0777),
         fs::perms(0666)},
        {"writable folder, file of another user", fs::perms(0777), fs::perms(0644), false,
         fs::perms(0777), fs::perms(0666)},
        {"writable file in a read-only folder", fs::perms(0755), fs::perms(0666), true,
         fs::perms(0777), fs::perms(0666)},
        // Root's file cannot be renamed over here by anyone else.
        {"writable file of another user in a sticky folder", fs::perms(01777), fs::perms(0666),
         true, fs::perms(01777), fs::perms(0666)},
    };
    Probe probe;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "a.txt";
        writeFile(file, oldBytes);
        fs::permissions(file, c.fileMode);
        fs::permissions(folder.path(), c.folderMode);

        ProcessResult result = probe.save(file, newText, asNobody());
        if (c.saves) {
            // Rewritten in place, its backup in the state folder until the new text was synced.
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(readFile(file), newBytes);
            EXPECT_TRUE(fs::is_empty(probe.stateFolder()));
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.output, createMessage(file, "Keine Berechtigung"));
            EXPECT_EQ(readFile(file), oldBytes);
        }
        EXPECT_EQ(folder.names(), std::set<std::string>{"a.txt"});

        // The owner (root) and the mode stay whatever the user nobody may do.
        fs::permissions(file, c.fileModeFixed);
        fs::permissions(folder.path(), c.folderModeFixed);
        result = probe.save(file, newText, asNobody());
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(readFile(file), newBytes);
        struct stat status
        {
        };
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 0u);
        EXPECT_EQ(status.st_mode & 07777, 0666u);
        EXPECT_EQ(folder.names(), std::set<std::string>{"a.txt"});
    }
}

TEST(SaveFaults, ReadOnlyFileSystem)
{
    if (!privateMounts())
        GTEST_SKIP() << "no mount namespace of our own (needs root or user namespaces)";
    Probe probe;
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "hard-linked" : "single name");
        TempFolder folder;
        if (!folder.mountTmpfs("size=1m"))
            GTEST_SKIP() << "tmpfs cannot be mounted here";
        const fs::path file = folder / "a.txt";
        writeFile(file, oldBytes);
        if (hardLinked)
            fs::create_hard_link(file, folder / "b.txt");
        ASSERT_TRUE(folder.remount(MS_RDONLY, "size=1m"));

        ProcessResult result = probe.save(file, newText);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, createMessage(file, "Das Dateisystem ist schreibgeschützt"));
        EXPECT_EQ(readFile(file), oldBytes);

        ASSERT_TRUE(folder.remount(0, "size=1m"));
        result = probe.save(file, newText);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(readFile(file), newBytes);
        if (hardLinked) {
            EXPECT_EQ(readFile(folder / "b.txt"), newBytes);
        }
    }
}

// A full small file system, and a file size limit (the write stops short, then fails).
TEST(SaveFaults, WriteStopsPartWay)
{
    Probe probe;
    const std::string bigText(200 * 1024, 'x');
    for (const bool fullFileSystem : {true, false}) {
        for (const bool hardLinked : {false, true}) {
            SCOPED_TRACE(std::string(fullFileSystem ? "full tmpfs" : "file size limit") +
                         (hardLinked ? ", hard-linked" : ", single name"));
            TempFolder folder;
            std::vector<std::string> options;
            if (fullFileSystem) {
                if (!privateMounts() || !folder.mountTmpfs("size=64k"))
                    GTEST_SKIP() << "a small tmpfs cannot be mounted here";
            } else {
                options = {"--fsize", "16384"};
            }
            const fs::path file = folder / "a.txt";
            writeFile(file, oldBytes);
            if (hardLinked)
                fs::create_hard_link(file, folder / "b.txt");
            const std::set<std::string> before = folder.names();

            ProcessResult result = probe.save(file, bigText, {}, options);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.output,
                      writeMessage(file, fullFileSystem ? "Kein Platz mehr auf dem Datenträger"
                                                        : "Die Datei ist zu groß"));
            EXPECT_EQ(readFile(file), oldBytes);
            EXPECT_EQ(folder.names(), before);

            if (fullFileSystem) {
                ASSERT_TRUE(folder.remount(0, "size=2m"));
            }
            result = probe.save(file, bigText);
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(readFile(file).size(), bigText.size() + 2);
            if (hardLinked) {
                EXPECT_EQ(readFile(folder / "b.txt").size(), bigText.size() + 2);
            }
        }
    }
}

// A disk too full for a second copy of the file but not for its new text in place: the save
// rewrites it in place, its old bytes kept meanwhile in the state folder on another file system.
// Where that has no room either (or the new text does not fit in place), nothing is written and
// the message says why.
TEST(SaveFaults, NoRoomForASecondCopy)
{
    if (!privateMounts())
        GTEST_SKIP() << "no mount namespace of our own (needs root or user namespaces)";
    const std::string oldText(150 * 1024, 'o');
    const std::string fitting(140 * 1024, 'n');
    const std::string tooLong(300 * 1024, 'n');
    const struct
    {
        const char *name;
        bool stateFull;
        const std::string &text;
        const char *outcome; // empty: saved
    } cases[] = {
        {"the state folder has room", false, fitting, ""},
        {"the state folder is full too", true, fitting, "no room"},
        {"the new text does not fit in place", false, tooLong, "write failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        TempFolder disk;
        TempFolder stateDisk;
        if (!disk.mountTmpfs("size=256k") || (c.stateFull && !stateDisk.mountTmpfs("size=32k")))
            GTEST_SKIP() << "a small tmpfs cannot be mounted here";
        if (c.stateFull)
            probe.setStateHome(stateDisk.path());
        const fs::path file = disk / "a.txt";
        writeFile(file, oldText);

        const ProcessResult result = probe.save(file, c.text);
        const std::string outcome = c.outcome;
        if (outcome.empty()) {
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(readFile(file), c.text + "\r\n");
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(readFile(file), oldText);
        }
        if (outcome == "no room") {
            EXPECT_EQ(result.output,
                      "Fehler beim Speichern der Datei: Die Datei „" + file.string() +
                          "“ wurde nicht gespeichert, weil der Speicherplatz fehlt: Sie wird nur "
                          "überschrieben, wenn vorher eine neue Fassung neben ihr oder eine "
                          "Sicherungskopie ihres bisherigen Inhalts Platz findet, und weder in "
                          "ihrem Ordner noch in „" +
                          probe.stateFolder().string() +
                          "“ ist dafür Platz (Kein Platz mehr auf dem Datenträger). Die Datei ist "
                          "unverändert. Geben Sie Speicherplatz frei und speichern Sie erneut.");
        }
        if (outcome == "write failed") {
            EXPECT_EQ(result.output, writeMessage(file, "Kein Platz mehr auf dem Datenträger"));
        }
        EXPECT_EQ(disk.names(), std::set<std::string>{"a.txt"});
        EXPECT_TRUE(fs::is_empty(probe.stateFolder()));
    }
}

TEST(SaveFaults, FolderLinkAndLoopTargets)
{
    Probe probe;
    TempFolder folder;
    TempFolder elsewhere;
    const fs::path real = elsewhere / "echt.txt";
    writeFile(real, oldBytes);

    // A folder as the target: refused, the folder stays as it was.
    const fs::path sub = folder / "ordner.txt";
    fs::create_directory(sub);
    ProcessResult result = probe.save(sub, newText);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "Fehler beim Speichern der Datei: „" + sub.string() +
                                 "“ ist ein Ordner, keine Datei.");
    EXPECT_TRUE(fs::is_directory(sub) && fs::is_empty(sub));
    fs::remove(sub);
    result = probe.save(sub, newText);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(readFile(sub), newBytes);

    // Through a relative symbolic link into another folder: the link stays a link.
    const fs::path link = folder / "link.txt";
    fs::create_symlink(fs::relative(real, folder.path()), link);
    result = probe.save(link, newText);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), newBytes);
    EXPECT_EQ(elsewhere.names(), std::set<std::string>{"echt.txt"});

    // A loop of links: a clear message, nothing written.
    fs::create_symlink("loop-b.txt", folder / "loop-a.txt");
    fs::create_symlink("loop-a.txt", folder / "loop-b.txt");
    result = probe.save(folder / "loop-a.txt", newText);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output,
              createMessage(folder / "loop-a.txt", "Zu viele Ebenen symbolischer Verknüpfungen"));
    EXPECT_TRUE(fs::is_symlink(folder / "loop-a.txt") && fs::is_symlink(folder / "loop-b.txt"));

    // A hard-linked file keeps its identity: both names show the new text.
    const fs::path first = folder / "eins.txt";
    writeFile(first, oldBytes);
    fs::create_hard_link(first, folder / "zwei.txt");
    const auto inode = [](const fs::path &p) {
        struct stat s
        {
        };
        ::stat(p.c_str(), &s);
        return s.st_ino;
    };
    const auto before = inode(first);
    result = probe.save(first, newText);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(inode(first), before);
    EXPECT_EQ(readFile(folder / "zwei.txt"), newBytes);
}

// Links in a shared sticky folder are followed only as the kernel's protected-symlinks rule
// would, at the end of the path and on the way alike: a link another user planted at the save's
// name, or at a folder's name in its path, must neither overwrite the file it leads to nor
// create the file a dangling one names.
TEST(SaveFaults, PlantedLinksInAStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give links and folders to another user";
    const uid_t other = 65534;
    struct Case
    {
        const char *name;
        fs::perms folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool dangling;
        bool onTheWay; // the link stands for the folder, not the file
        bool followed;
    };
    const Case cases[] = {
        {"another user's link to a private file", fs::perms(01777), 0, other, false, false, false},
        {"another user's dangling link", fs::perms(01777), 0, other, true, false, false},
        {"the user's own link", fs::perms(01777), 0, 0, false, false, true},
        {"a link of the folder's owner", fs::perms(01777), other, other, true, false, true},
        {"another user's link outside a sticky folder", fs::perms(0777), 0, other, false, false,
         true},
        {"another user's link to a private folder", fs::perms(01777), 0, other, false, true, false},
        {"another user's link to a folder, a new file", fs::perms(01777), 0, other, true, true,
         false},
        {"the user's own link to a folder", fs::perms(01777), 0, 0, false, true, true},
        {"a link to a folder of the folder's owner", fs::perms(01777), other, other, true, true,
         true},
    };
    Probe probe;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder shared;
        TempFolder privateFolder;
        fs::permissions(privateFolder.path(), fs::perms(0700));
        // The name the save of an unlisted file goes to.
        const std::string name = "bild.png - - - -.test ";
        const fs::path victim = privateFolder / (c.onTheWay   ? name
                                                 : c.dangling ? "autostart.desktop"
                                                              : "privat.txt");
        if (!c.dangling)
            writeFile(victim, oldBytes);
        ASSERT_EQ(::chown(shared.path().c_str(), c.folderOwner, c.folderOwner), 0);
        fs::permissions(shared.path(), c.folderMode);
        const fs::path link = shared / (c.onTheWay ? "ordner" : name);
        fs::create_symlink(c.onTheWay ? privateFolder.path() : victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

        const fs::path target = c.onTheWay ? link / name : link;
        const ProcessResult result = probe.save(target, newText);
        EXPECT_TRUE(fs::is_symlink(link));
        if (c.followed) {
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(readFile(victim), newBytes);
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.output,
                      "Fehler beim Speichern der Datei: „" + link.string() +
                          "“ ist eine symbolische Verknüpfung eines anderen Benutzers in einem "
                          "Ordner, in den alle schreiben dürfen. Ihr wird nicht gefolgt, damit "
                          "keine untergeschobene Verknüpfung eine fremde Datei überschreibt.");
            if (c.dangling) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
            } else {
                EXPECT_EQ(readFile(victim), oldBytes);
            }
        }
        EXPECT_EQ(shared.names(), std::set<std::string>{link.filename().string()});
    }
}

// A file that another user put into a sticky folder at the name a save goes to is neither
// written into nor replaced (which would hand it the text, or make them its owner); the folder
// owner's file and the user's own are saved as usual.
TEST(SaveFaults, PlantedFilesInAStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files and folders to another user";
    const uid_t other = 65534;
    const struct
    {
        const char *name;
        uid_t folderOwner;
        uid_t fileOwner;
        bool saved;
    } cases[] = {
        {"another user's file", 0, other, false},
        {"the folder owner's file", other, other, true},
        {"the user's own file", other, 0, true},
    };
    Probe probe;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder shared;
        const fs::path planted = shared / "bild.png - - - -.test ";
        writeFile(planted, oldBytes);
        fs::permissions(planted, fs::perms(0666));
        ASSERT_EQ(::chown(planted.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chown(shared.path().c_str(), c.folderOwner, c.folderOwner), 0);
        fs::permissions(shared.path(), fs::perms(01777));

        const ProcessResult result = probe.save(planted, newText);
        struct stat status = {};
        ASSERT_EQ(::stat(planted.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, c.fileOwner);
        if (c.saved) {
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(readFile(planted), newBytes);
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.output, "Fehler beim Speichern der Datei: Die Datei „" +
                                         planted.string() +
                                         "“ gehört einem anderen Benutzer und liegt in einem "
                                         "Ordner, in den alle schreiben dürfen. Sie wird nicht "
                                         "überschrieben, damit der Text nicht in eine "
                                         "untergeschobene Datei geht.");
            EXPECT_EQ(readFile(planted), oldBytes);
        }
        EXPECT_EQ(shared.names(), std::set<std::string>{planted.filename().string()});
    }
}

// Side files get short names: a name of 250 or 255 bytes saves like any other.
TEST(SaveFaults, LongFileNames)
{
    Probe probe;
    for (const std::size_t length : {250u, 255u}) {
        for (const bool hardLinked : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (hardLinked ? " bytes, hard-linked" : " bytes"));
            TempFolder folder;
            // Umlauts count two bytes each.
            const std::string name = "Sehr lange \xc3\xbc" + std::string(length - 17, 'x') + ".txt";
            ASSERT_EQ(name.size(), length);
            const fs::path file = folder / name;
            writeFile(file, oldBytes);
            std::set<std::string> names{name};
            if (hardLinked) {
                fs::create_hard_link(file, folder / "b.txt");
                names.insert("b.txt");
            }
            const ProcessResult result = probe.save(file, newText);
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(readFile(file), newBytes);
            EXPECT_EQ(folder.names(), names);
        }
    }
}

// A file bind-mounted over another cannot be renamed over (EBUSY): it is rewritten in place,
// and the mounted file gets the new text.
TEST(SaveFaults, BindMountedFile)
{
    if (!privateMounts())
        GTEST_SKIP() << "no mount namespace of our own (needs root or user namespaces)";
    Probe probe;
    TempFolder folder;
    TempFolder elsewhere;
    const fs::path file = folder / "a.txt";
    const fs::path source = elsewhere / "quelle.txt";
    writeFile(file, "verdeckt\r\n");
    writeFile(source, oldBytes);
    if (::mount(source.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "this machine cannot bind-mount a file (" << std::strerror(errno) << ")";
    ASSERT_EQ(readFile(file), oldBytes);

    const ProcessResult result = probe.save(file, newText);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(readFile(file), newBytes);
    EXPECT_EQ(readFile(source), newBytes);
    EXPECT_EQ(folder.names(), std::set<std::string>{"a.txt"});
    EXPECT_EQ(elsewhere.names(), std::set<std::string>{"quelle.txt"});
    ::umount2(file.c_str(), MNT_DETACH);
}

// One system call of the save, by name and by its number among the calls of that name since
// the probe started (strace's numbering for --inject ... when=N).
struct SaveCall
{
    std::string name;
    int ordinal = 0;
};

std::vector<std::string> tracedCalls()
{
    return {"openat",     "write",     "fsync",      "fdatasync", "close",       "rename",
            "renameat",   "renameat2", "fchmod",     "fchown",    "ftruncate",   "lseek",
            "read",       "unlink",    "unlinkat",   "fstat",     "newfstatat",  "lstat",
            "readlink",   "stat",      "flock",      "fcntl",     "getdents64",  "mkdir",
            "llistxattr", "lgetxattr", "flistxattr", "fsetxattr", "fremovexattr"};
}

std::string joined(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &n : names)
        out += (out.empty() ? "" : ",") + n;
    return out;
}

// The calls between the probe's two markers, from a trace of one undisturbed save of the text
// in the probe's text file.
std::vector<SaveCall> traceSave(Probe &probe, const fs::path &file, const fs::path &log)
{
    const ProcessResult result = probe.saveFile(
        file, {"strace", "-qq", "-o", log.string(), "-e", "trace=" + joined(tracedCalls())});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::map<std::string, int> seen;
    std::vector<SaveCall> calls;
    bool inSave = false;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t paren = line.find('(');
        if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0)
            continue;
        const std::string name = line.substr(0, paren);
        const int ordinal = ++seen[name];
        if (line.find("nonexistent-lumevara-save-begins") != std::string::npos)
            inSave = true;
        else if (line.find("nonexistent-lumevara-save-ends") != std::string::npos)
            inSave = false;
        else if (inSave)
            calls.push_back({name, ordinal});
    }
    return calls;
}

std::string errorFor(const std::string &call)
{
    if (call == "write")
        return "ENOSPC";
    if (call == "openat")
        return "EACCES";
    if (call == "fchown" || call == "fchmod")
        return "EPERM";
    return "EIO";
}

// Fails each system call of a save in turn (rename path and in-place path for hard links).
TEST(SaveFaults, EverySaveCallFailing)
{
    if (!canTrace())
        GTEST_SKIP() << "strace is missing or cannot trace here";
    Probe probe;
    const std::string text = newText + std::string(10000, 'z');
    const std::string textBytes =
        newBytes.substr(0, newBytes.size() - 2) + std::string(10000, 'z') + "\r\n";
    for (const bool hardLinked : {false, true}) {
        TempFolder logs;
        TempFolder folder;
        const fs::path file = folder / "a.txt";
        writeFile(file, oldBytes);
        if (hardLinked)
            fs::create_hard_link(file, folder / "b.txt");
        writeFile(probe.textFile(), text);
        const std::vector<SaveCall> calls = traceSave(probe, file, logs / "trace");
        ASSERT_FALSE(calls.empty());
        for (const SaveCall &call : calls) {
            SCOPED_TRACE(std::string(hardLinked ? "hard-linked, " : "single name, ") + call.name +
                         " #" + std::to_string(call.ordinal));
            writeFile(file, oldBytes);
            const std::set<std::string> before = folder.names();
            const std::string inject = "inject=" + call.name + ":error=" + errorFor(call.name) +
                                       ":when=" + std::to_string(call.ordinal);
            const ProcessResult result = probe.save(
                file, text,
                {"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + call.name, "-e", inject});
            const std::string now = readFile(file);
            if (result.exitCode == 0) {
                // A failure the save may shrug off (a read-only check, a clean-up step).
                EXPECT_EQ(now, textBytes);
            } else {
                EXPECT_EQ(result.exitCode, 1);
                EXPECT_TRUE(result.output.rfind("Fehler beim Speichern der Datei: ", 0) == 0 ||
                            result.output.rfind("Unerwarteter Fehler beim Speichern: ", 0) == 0)
                    << result.output;
                EXPECT_EQ(now, oldBytes)
                    << "the failed save changed the file; message: " << result.output;
                if (hardLinked) {
                    EXPECT_EQ(readFile(folder / "b.txt"), oldBytes);
                }
            }
            // A failing unlink cannot take its own side file away: only then may one stay. The
            // next save removes a temporary file; a backup stays for the user.
            const bool unlinkFailed = call.name.starts_with("unlink");
            std::set<std::string> after = folder.names();
            if (unlinkFailed)
                std::erase_if(after, [](const std::string &n) { return isSideFile(n, ".tmp"); });
            const auto withoutBackups = [&](std::set<std::string> names) {
                if (unlinkFailed)
                    std::erase_if(names,
                                  [](const std::string &n) { return isSideFile(n, ".bak"); });
                return names;
            };
            EXPECT_EQ(withoutBackups(after), before) << result.output;
            EXPECT_TRUE(!fs::exists(probe.stateFolder()) || fs::is_empty(probe.stateFolder()));
            // The cause gone, the next save works.
            const ProcessResult again = probe.save(file, text);
            EXPECT_EQ(again.exitCode, 0) << again.output;
            EXPECT_EQ(readFile(file), textBytes);
            EXPECT_EQ(withoutBackups(folder.names()), before);
            for (const std::string &name : folder.names())
                if (isSideFile(name, ".bak"))
                    fs::remove(folder / name);
        }
    }
}

// Kills the save at each of its system calls: the file is the old or the new one, whole.
TEST(SaveFaults, KilledAtEverySaveCall)
{
    if (!canTrace())
        GTEST_SKIP() << "strace is missing or cannot trace here";
    Probe probe;
    const std::string text = newText + std::string(10000, 'z');
    const std::string textBytes =
        newBytes.substr(0, newBytes.size() - 2) + std::string(10000, 'z') + "\r\n";
    for (const bool hardLinked : {false, true}) {
        TempFolder logs;
        TempFolder folder;
        const fs::path file = folder / "a.txt";
        writeFile(file, oldBytes);
        if (hardLinked)
            fs::create_hard_link(file, folder / "b.txt");
        writeFile(probe.textFile(), text);
        const std::vector<SaveCall> calls = traceSave(probe, file, logs / "trace");
        for (const SaveCall &call : calls) {
            SCOPED_TRACE(std::string(hardLinked ? "hard-linked, " : "single name, ") + call.name +
                         " #" + std::to_string(call.ordinal));
            writeFile(file, oldBytes);
            const std::string inject =
                "inject=" + call.name + ":signal=SIGKILL:when=" + std::to_string(call.ordinal);
            probe.save(
                file, text,
                {"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + call.name, "-e", inject});
            const std::string now = readFile(file);
            EXPECT_TRUE(now == oldBytes || now == textBytes)
                << "a mix of " << now.size() << " bytes";
            // A backup left by a killed in-place save is whole, and the next open names it.
            const ProcessResult opened = probe.open(file);
            for (const std::string &name : folder.names()) {
                if (!isSideFile(name, ".bak"))
                    continue;
                EXPECT_EQ(readFile(folder / name), oldBytes);
                EXPECT_NE(opened.output.find((folder / name).string()), std::string::npos)
                    << opened.output;
                fs::remove(folder / name);
            }
            // The next save works and takes the killed save's temporary file away.
            const ProcessResult again = probe.save(file, text);
            EXPECT_EQ(again.exitCode, 0) << again.output;
            const std::set<std::string> names = hardLinked ? std::set<std::string>{"a.txt", "b.txt"}
                                                           : std::set<std::string>{"a.txt"};
            EXPECT_EQ(folder.names(), names);
        }
    }
}

// Writes `lines` lines of 99 times `letter`, each followed by `lineEnd` but the last one when
// `lastEnd` is false.
void writeLines(const fs::path &path, std::size_t lines, char letter, const std::string &lineEnd,
                bool lastEnd)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string line = std::string(99, letter) + lineEnd;
    std::string block;
    for (int i = 0; i < 10000; ++i)
        block += line;
    std::size_t left = lines;
    for (; left >= 10000; left -= 10000)
        out << block;
    for (; left > 0; --left)
        out << line;
    out.close();
    if (!lastEnd)
        fs::resize_file(path, fs::file_size(path) - lineEnd.size());
}

// The letters (not line ends) a file holds, and its first byte.
std::pair<std::set<char>, char> lettersIn(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    std::set<char> letters;
    char first = 0;
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        const auto got = std::size_t(in.gcount());
        if (first == 0 && got > 0)
            first = buffer[0];
        bool seen[256] = {};
        for (std::size_t i = 0; i < got; ++i)
            seen[std::uint8_t(buffer[i])] = true;
        for (int c = 0; c < 256; ++c)
            if (seen[c] && c != '\r' && c != '\n')
                letters.insert(char(c));
    }
    return {letters, first};
}

// SIGKILL in the middle of a large save (1 GB with LUMEVARA_E2E_LARGE=1, else 64 MB), at the
// write call halfway through the new text, found from a trace of the same save. The renaming
// save leaves the old file whole and a temporary file that the next save removes; the in-place
// save of a hard-linked file leaves a mix of new and old text with its whole backup, which the
// next open names and no save removes.
TEST(SaveFaults, KilledDuringALargeSave)
{
    if (!canTrace())
        GTEST_SKIP() << "strace is missing or cannot trace here";
    const bool large = std::getenv("LUMEVARA_E2E_LARGE") != nullptr;
    const std::size_t lines = (large ? std::size_t(1) << 30 : std::size_t(64) << 20) / 101;
    const std::uintmax_t fileSize = lines * 101;
    Probe probe;
    writeLines(probe.textFile(), lines, 'n', "\n", false);
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "hard-linked" : "single name");
        TempFolder logs;
        TempFolder folder;
        const fs::path file = folder / "a.txt";
        writeLines(file, lines, 'o', "\r\n", true);
        if (hardLinked)
            fs::create_hard_link(file, folder / "b.txt");
        std::vector<SaveCall> writes;
        for (const SaveCall &call : traceSave(probe, file, logs / "trace"))
            if (call.name == "write")
                writes.push_back(call);
        ASSERT_GT(writes.size(), 16u);
        ASSERT_EQ(lettersIn(file).first, std::set<char>{'n'});
        ASSERT_EQ(fs::file_size(file), fileSize);
        // In place, the first half of the writes copies the old bytes to the backup.
        const SaveCall kill = writes[hardLinked ? writes.size() * 3 / 4 : writes.size() / 2];
        writeLines(file, lines, 'o', "\r\n", true);

        const ProcessResult killed = probe.saveFile(
            file, {"strace", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                   "inject=write:signal=SIGKILL:when=" + std::to_string(kill.ordinal)});
        ASSERT_EQ(killed.signal, SIGKILL) << killed.output;
        std::vector<std::string> temporary, backups;
        for (const std::string &name : folder.names()) {
            if (isSideFile(name, ".tmp"))
                temporary.push_back(name);
            if (isSideFile(name, ".bak"))
                backups.push_back(name);
        }
        EXPECT_EQ(fs::file_size(file), fileSize);
        if (!hardLinked) {
            EXPECT_EQ(lettersIn(file).first, std::set<char>{'o'});
            EXPECT_EQ(temporary.size(), 1u);
            EXPECT_TRUE(backups.empty());
            EXPECT_EQ(probe.open(file).output, "");
        } else {
            EXPECT_EQ(lettersIn(file), (std::make_pair(std::set<char>{'n', 'o'}, 'n')));
            EXPECT_TRUE(temporary.empty());
            ASSERT_EQ(backups.size(), 1u);
            const fs::path backup = folder / backups.front();
            EXPECT_EQ(lettersIn(backup).first, std::set<char>{'o'});
            EXPECT_EQ(fs::file_size(backup), fileSize);
            const std::string notice = probe.open(file).output;
            EXPECT_TRUE(notice.starts_with("Ein früheres Speichern der Datei „" + file.string() +
                                           "“ wurde abgebrochen"))
                << notice;
            EXPECT_NE(notice.find("\n" + backup.string() + "\n"), std::string::npos) << notice;
        }

        const ProcessResult again = probe.save(file, newText);
        EXPECT_EQ(again.exitCode, 0) << again.output;
        EXPECT_EQ(readFile(file), newBytes);
        std::set<std::string> expected{"a.txt"};
        if (hardLinked)
            expected = {"a.txt", "b.txt", backups.front()};
        EXPECT_EQ(folder.names(), expected);
        writeLines(probe.textFile(), lines, 'n', "\n", false);
    }
}

// Kills saves of a large text at random moments.
TEST(SaveFaults, KilledAtRandomMoments)
{
    Probe probe;
    TempFolder folder;
    const fs::path file = folder / "a.txt";
    std::string text(16 << 20, 'k');
    for (std::size_t i = 100; i < text.size(); i += 100)
        text[i] = '\n';
    std::string expected;
    expected.reserve(text.size() + text.size() / 50 + 2);
    for (const char c : text)
        c == '\n' ? expected += "\r\n" : expected += c;
    expected += "\r\n";
    const std::string old(3 << 20, 'o');

    writeFile(file, old);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(probe.save(file, text).exitCode, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(readFile(file), expected);

    std::mt19937 random(4711);
    int oldSeen = 0, newSeen = 0;
    for (int run = 0; run < 12; ++run) {
        writeFile(file, old);
        const auto delay = std::chrono::microseconds(random() % (whole.count() + 1));
        probe.save(file, text, {}, {}, delay);
        const std::string now = readFile(file);
        if (now == old) {
            ++oldSeen;
        } else if (now == expected) {
            ++newSeen;
        } else {
            ADD_FAILURE() << "a mix of " << now.size() << " bytes after a kill at " << delay.count()
                          << " us";
        }
        for (const std::string &name : folder.names())
            if (name != "a.txt")
                fs::remove(folder / name);
    }
    std::printf("after 12 kills: %d times the old file, %d times the new one\n", oldSeen, newSeen);
}

} // namespace

// Saving on real files: the format, what the file keeps, and failures that leave it intact.
#include "TempFolder.h"
#include "TextLoader.h"
#include "TextSaver.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using document::saveDocument;
using document::saveTextFile;

namespace {

const std::string oldBytes = "alter Inhalt\r\n";

struct stat statOf(const fs::path &file)
{
    struct stat status = {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return status;
}

TEST(Saver, Format)
{
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"", "", ""},
        {"a", "", "a\r\n"},
        {"a\nb", "", "a\r\nb\r\n"},
        {"a\n", "", "a\r\n\r\n"}, // an empty last line
        {"\n\n", "", "\r\n\r\n\r\n"},
        {"ab\nc", "d\ne", "ab\r\ncd\r\ne\r\n"}, // a line across the two pieces
        {"x\n", "\ny", "x\r\n\r\ny\r\n"},
        {std::string("\0\xFF\xC3", 3), "", std::string("\0\xFF\xC3\r\n", 5)}, // bytes unchanged
    };
    TempFolder folder;
    for (const auto &[first, second, expected] : cases) {
        const fs::path file = folder.path() / "out.txt";
        saveTextFile(file, first, second);
        EXPECT_EQ(TempFolder::read(file), expected) << first << "|" << second;
    }
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(Saver, LargeTextStreamsThroughTheBuffer)
{
    std::string text;
    while (text.size() < (9u << 20))
        text += std::string(text.size() % 101, 'x') + "\n";
    text += "end";
    TempFolder folder;
    const fs::path file = folder.path() / "big.txt";
    saveTextFile(file, std::string_view(text).substr(0, 5000001),
                 std::string_view(text).substr(5000001));
    const auto loaded = document::loadTextFile(file);
    EXPECT_TRUE(loaded.text == text);
    EXPECT_EQ(fs::file_size(file), text.size() + std::size_t(loaded.lineCount) + 1);
}

TEST(Saver, RoundTripFromUtf16WritesUtf8WithCrLf)
{
    TempFolder folder;
    const fs::path file = folder.write("doc.txt", std::string("\xFF\xFE"
                                                              "a\0\n\0\xE4\0",
                                                              8));
    const auto loaded = document::loadTextFile(file);
    saveTextFile(file, loaded.text);
    EXPECT_EQ(TempFolder::read(file), "a\r\n\xC3\xA4\r\n");
}

TEST(Saver, KeepsPermissionsAndOwner)
{
    TempFolder folder;
    const fs::path file = folder.write("script.sh", oldBytes);
    ::chmod(file.c_str(), 0751);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    saveTextFile(file, "neu");
    const struct stat after = statOf(file);
    EXPECT_EQ(after.st_mode & 07777, 0751u);
    if (root) {
        EXPECT_EQ(after.st_uid, 65534u);
        EXPECT_EQ(after.st_gid, 65534u);
    }
    EXPECT_EQ(TempFolder::read(file), "neu\r\n");
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(Saver, WritesThroughSymbolicLinks)
{
    TempFolder folder;
    fs::create_directory(folder.path() / "real");
    const fs::path target = folder.write("real/ziel.txt", oldBytes);
    fs::create_symlink("real/ziel.txt", folder.path() / "link1.txt");
    fs::create_symlink(folder.path() / "link1.txt", folder.path() / "link2.txt");
    saveTextFile(folder.path() / "link2.txt", "neu");
    EXPECT_TRUE(fs::is_symlink(folder.path() / "link1.txt"));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "link2.txt"));
    EXPECT_EQ(TempFolder::read(target), "neu\r\n");
    // A dangling link gets its target created.
    fs::create_symlink("real/neu.txt", folder.path() / "dangling.txt");
    saveTextFile(folder.path() / "dangling.txt", "x");
    EXPECT_TRUE(fs::is_symlink(folder.path() / "dangling.txt"));
    EXPECT_EQ(TempFolder::read(folder.path() / "real/neu.txt"), "x\r\n");
}

TEST(Saver, HardLinkedFileIsRewrittenInPlace)
{
    TempFolder folder;
    const fs::path file = folder.write("a.txt", oldBytes + oldBytes);
    fs::create_hard_link(file, folder.path() / "b.txt");
    const ino_t inode = statOf(file).st_ino;
    saveTextFile(file, "kurz");
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(statOf(file).st_nlink, 2u);
    EXPECT_EQ(TempFolder::read(folder.path() / "b.txt"), "kurz\r\n");
    EXPECT_EQ(folder.entryCount(), 2u);
}

TEST(Saver, WriteProtectedFileIsRefusedEvenForRoot)
{
    TempFolder folder;
    const fs::path file = folder.write("fest.txt", oldBytes);
    ::chmod(file.c_str(), 0444);
    const auto message = saveDocument(file.string(), "neu");
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, "Fehler beim Speichern der Datei: Unable to create file \"" +
                            file.string() + "\": Permission denied");
    EXPECT_EQ(TempFolder::read(file), oldBytes);
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(Saver, MissingFolderAndFolderAsTarget)
{
    TempFolder folder;
    const fs::path missing = folder.path() / "fehlt" / "a.txt";
    EXPECT_EQ(saveDocument(missing.string(), "x").value_or(""),
              "Fehler beim Speichern der Datei: Unable to create file \"" + missing.string() +
                  "\": No such file or directory");
    EXPECT_EQ(saveDocument(folder.path().string(), "x").value_or(""),
              "Fehler beim Speichern der Datei: Unable to create file \"" + folder.path().string() +
                  "\": Is a directory");
    EXPECT_EQ(saveDocument("", "x").value_or("").rfind("Fehler beim Speichern der Datei: ", 0), 0u);
}

// Runs `body` in a child process and returns its exit status (for limits and identities that
// must not leak into the test process).
int inChild(const std::function<int()> &body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(Saver, FolderWithoutWritePermissionAsUnprivilegedUser)
{
    TempFolder folder;
    const fs::path sub = folder.path() / "nurlesen";
    fs::create_directory(sub);
    const fs::path file = sub / "a.txt";
    std::ofstream(file, std::ios::binary) << oldBytes;
    ::chmod(file.c_str(), 0666);
    ::chmod(sub.c_str(), 0555);
    ::chmod(folder.path().c_str(), 0755);
    const int result = inChild([&] {
        // As root, act as nobody: root would ignore the folder's permission bits.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 2;
        const auto message = saveDocument(file.string(), "neu");
        return message &&
                       message->rfind("Fehler beim Speichern der Datei: Unable to create", 0) == 0
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TempFolder::read(file), oldBytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(sub), {}), 1);
}

TEST(Saver, OwnerThatCannotBeRestoredMeansWritingInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a file of another owner, made as root";
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    const fs::path file = folder.write("geteilt.txt", oldBytes);
    ASSERT_EQ(::chown(file.c_str(), 0, 65534), 0);
    ::chmod(file.c_str(), 0664);
    const ino_t inode = statOf(file).st_ino;
    // nobody may write the file through its group but cannot give a new file root as owner.
    const int result = inChild([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return 2;
        return saveDocument(file.string(), "neu") ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    const struct stat after = statOf(file);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(TempFolder::read(file), "neu\r\n");
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(Saver, FailedWriteLeavesOldBytesAndNoTemporaryFile)
{
    // A file size limit makes the write fail part way (EFBIG), as a short write would.
    TempFolder folder;
    const fs::path file = folder.write("a.txt", oldBytes);
    const fs::path linked = folder.write("linked.txt", oldBytes);
    fs::create_hard_link(linked, folder.path() / "other-name.txt");
    const std::string text(64 * 1024, 'x');
    for (const fs::path &target : {file, linked}) {
        const int result = inChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16 * 1024, 16 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            const auto message = saveDocument(target.string(), text);
            return message && *message == "Unerwarteter Fehler beim Speichern: Unable to write "
                                          "file \"" +
                                              target.string() + "\": File too large"
                       ? 0
                       : 1;
        });
        EXPECT_EQ(result, 0) << target;
        EXPECT_EQ(TempFolder::read(target), oldBytes) << target;
    }
    EXPECT_EQ(folder.entryCount(), 3u);
}

TEST(Saver, FullFileSystem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempFolder folder;
    const fs::path mountPoint = folder.path() / "klein";
    fs::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    const fs::path file = mountPoint / "a.txt";
    std::ofstream(file, std::ios::binary) << oldBytes;
    const auto message = saveDocument(file.string(), std::string(200 * 1024, 'y'));
    EXPECT_EQ(message.value_or(""), "Unerwarteter Fehler beim Speichern: Unable to write file \"" +
                                        file.string() + "\": No space left on device");
    EXPECT_EQ(TempFolder::read(file), oldBytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint), {}), 1);
    ::umount(mountPoint.c_str());
}

// Run under strace with an injected fault by InjectedFaultsLeaveOldBytes; does nothing on its
// own. Every write fails under some injections, so the verdict is the exit status.
TEST(SaveUnderInjectedFault, Child)
{
    const char *target = std::getenv("LUMEVARA_FAULT_TARGET");
    const char *expected = std::getenv("LUMEVARA_FAULT_MESSAGE");
    if (target == nullptr || expected == nullptr)
        GTEST_SKIP() << "only runs under InjectedFaultsLeaveOldBytes";
    const auto message = saveDocument(target, "neu");
    _exit(message.value_or("saved") == expected ? 0 : 3);
}

TEST(Saver, InjectedFaultsLeaveOldBytes)
{
    if (std::system("strace -V > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::pair<const char *, const char *> faults[] = {
        {"fsync:error=EIO", "Input/output error"},
        {"write:error=ENOSPC", "No space left on device"},
        {"rename:error=EIO", "Input/output error"},
    };
    for (const auto &[inject, reason] : faults) {
        TempFolder folder;
        const fs::path file = folder.write("a.txt", oldBytes);
        const std::string expected = "Unerwarteter Fehler beim Speichern: Unable to write file \"" +
                                     file.string() + "\": " + reason;
        setenv("LUMEVARA_FAULT_TARGET", file.c_str(), 1);
        setenv("LUMEVARA_FAULT_MESSAGE", expected.c_str(), 1);
        const std::string command = "strace -f -qq -o /dev/null -e inject=" + std::string(inject) +
                                    " '" + self +
                                    "' --gtest_filter=SaveUnderInjectedFault.Child > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << inject;
        unsetenv("LUMEVARA_FAULT_TARGET");
        unsetenv("LUMEVARA_FAULT_MESSAGE");
        EXPECT_EQ(TempFolder::read(file), oldBytes) << inject;
        EXPECT_EQ(folder.entryCount(), 1u) << inject;
    }
}

} // namespace

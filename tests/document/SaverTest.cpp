// Saving on real files: the format, what the file keeps, and failures that leave it intact.
#include "ChildHelper.h"
#include "ChildProcess.h"
#include "OpenDocument.h"
#include "SaveFiles.h"
#include "TempFolder.h"
#include "TextLoader.h"
#include "TextSaver.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using document::saveDocument;
using document::saveTextFile;

namespace {

const std::string oldBytes = "alter Inhalt\r\n";

std::string cannotWrite(const fs::path &file, const std::string &reason)
{
    return "Fehler beim Speichern der Datei: Die Datei „" + file.string() +
           "“ kann nicht geschrieben werden (" + reason + ").";
}

std::string writeFailed(const fs::path &file, const std::string &reason)
{
    return "Unerwarteter Fehler beim Speichern: Das Schreiben der Datei „" + file.string() +
           "“ ist fehlgeschlagen (" + reason + "); die Datei ist unverändert.";
}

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
    EXPECT_EQ(*message, "Fehler beim Speichern der Datei: Die Datei „" + file.string() +
                            "“ ist schreibgeschützt.");
    EXPECT_EQ(TempFolder::read(file), oldBytes);
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(Saver, MissingFolderAndFolderAsTarget)
{
    TempFolder folder;
    const fs::path missing = folder.path() / "fehlt" / "a.txt";
    EXPECT_EQ(saveDocument(missing.string(), "x").value_or(""),
              cannotWrite(missing, "Datei oder Ordner nicht vorhanden"));
    EXPECT_EQ(saveDocument(folder.path().string(), "x").value_or(""),
              "Fehler beim Speichern der Datei: „" + folder.path().string() +
                  "“ ist ein Ordner, keine Datei.");
    EXPECT_EQ(saveDocument("", "x").value_or(""),
              "Fehler beim Speichern der Datei: Es ist kein Dateiname angegeben.");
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

// A writable file in a folder that takes no new file is rewritten in place; its backup goes to
// the state folder, and without any place for a backup the save is refused.
TEST(Saver, WritableFileInAReadOnlyFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as the user nobody";
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    const fs::path sub = folder.path() / "nurlesen";
    const fs::path state = folder.path() / "zustand";
    fs::create_directory(sub);
    fs::create_directory(state);
    ASSERT_EQ(::chown(state.c_str(), 65534, 65534), 0);
    const fs::path file = sub / "a.txt";
    std::ofstream(file, std::ios::binary) << oldBytes;
    ::chmod(file.c_str(), 0666);
    ::chmod(sub.c_str(), 0555);
    const auto saveAsNobody = [&](const std::string &stateHome, const std::string &expected) {
        return inChild([&] {
            // Root would ignore the folder's permission bits.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return 2;
            setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
            return saveDocument(file.string(), "neu").value_or("") == expected ? 0 : 1;
        });
    };

    const fs::path noState = folder.path() / "kein-zustand";
    EXPECT_EQ(saveAsNobody(noState.string(),
                           "Fehler beim Speichern der Datei: Die Datei „" + file.string() +
                               "“ kann nicht sicher überschrieben werden: Weder in ihrem Ordner "
                               "noch in „" +
                               (noState / "lumevara").string() +
                               "“ lässt sich eine Sicherungskopie anlegen (Keine Berechtigung)."),
              0);
    EXPECT_EQ(TempFolder::read(file), oldBytes);

    EXPECT_EQ(saveAsNobody(state.string(), ""), 0);
    EXPECT_EQ(TempFolder::read(file), "neu\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(sub), {}), 1);
    // The backup is gone once the new text is synced; its folder was made private.
    EXPECT_TRUE(fs::is_empty(state / "lumevara"));
    EXPECT_EQ(statOf(state / "lumevara").st_mode & 07777, 0700u);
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
            return message == writeFailed(target, "Die Datei ist zu groß") ? 0 : 1;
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
    EXPECT_EQ(message.value_or(""), writeFailed(file, "Kein Platz mehr auf dem Datenträger"));
    EXPECT_EQ(TempFolder::read(file), oldBytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint), {}), 1);
    ::umount(mountPoint.c_str());
}

// Saves "neu" to LUMEVARA_FAULT_TARGET under strace with an injected fault, for
// InjectedFaultsLeaveOldBytes. Every write fails under some injections, so the verdict is the
// exit status: 0 when the save reported LUMEVARA_FAULT_MESSAGE.
LUMEVARA_CHILD_HELPER(SaveUnderInjectedFault)
{
    const auto message = saveDocument(std::getenv("LUMEVARA_FAULT_TARGET"), "neu");
    return message.value_or("saved") == std::getenv("LUMEVARA_FAULT_MESSAGE") ? 0 : 3;
}

TEST(Saver, InjectedFaultsLeaveOldBytes)
{
    if (!findProgram("strace"))
        GTEST_SKIP() << "strace is not installed";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::pair<const char *, const char *> faults[] = {
        {"fsync:error=EIO", "Ein-/Ausgabefehler"},
        {"write:error=ENOSPC", "Kein Platz mehr auf dem Datenträger"},
        {"renameat:error=EIO", "Ein-/Ausgabefehler"},
    };
    for (const auto &[inject, reason] : faults) {
        TempFolder folder;
        const fs::path file = folder.write("a.txt", oldBytes);
        const fs::path state = folder.path() / "state";
        // With no room for the new file, nor for the old bytes beside it or in the state folder.
        const std::string expected =
            std::string_view(inject).starts_with("write")
                ? "Fehler beim Speichern der Datei: Die Datei „" + file.string() +
                      "“ wurde nicht gespeichert, weil der Speicherplatz fehlt: Sie wird nur "
                      "überschrieben, wenn vorher eine neue Fassung neben ihr oder eine "
                      "Sicherungskopie ihres bisherigen Inhalts Platz findet, und weder in ihrem "
                      "Ordner noch in „" +
                      (state / "lumevara").string() + "“ ist dafür Platz (" + reason +
                      "). Die Datei ist unverändert. "
                      "Geben Sie Speicherplatz frei und speichern Sie erneut."
                : writeFailed(file, reason);
        const ProcessResult run = runProcess(
            {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=" + std::string(inject), self},
            {childHelperSwitch("SaveUnderInjectedFault"), "LUMEVARA_FAULT_TARGET=" + file.string(),
             "LUMEVARA_FAULT_MESSAGE=" + expected, "XDG_STATE_HOME=" + state.string()});
        EXPECT_EQ(run.exitCode, 0) << inject << ": " << run.output;
        EXPECT_EQ(TempFolder::read(file), oldBytes) << inject;
        EXPECT_TRUE(!fs::exists(state) || fs::is_empty(state / "lumevara")) << inject;
        fs::remove_all(state);
        EXPECT_EQ(folder.entryCount(), 1u) << inject;
    }
}

// An access control list in the kernel's xattr form: version 2, then (tag, permissions, id).
std::string
aclBytes(std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entries)
{
    std::string bytes("\x02\0\0\0", 4);
    for (const auto &[tag, perm, id] : entries) {
        bytes += char(tag & 0xFF);
        bytes += char(tag >> 8);
        bytes += char(perm & 0xFF);
        bytes += char(perm >> 8);
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((id >> shift) & 0xFF);
    }
    return bytes;
}

std::optional<std::string> attribute(const fs::path &file, const char *name)
{
    char value[1024];
    const ssize_t size = ::getxattr(file.c_str(), name, value, sizeof value);
    if (size < 0)
        return std::nullopt;
    return std::string(value, std::size_t(size));
}

TEST(Saver, KeepsAccessControlListAndExtendedAttributes)
{
    constexpr std::uint32_t none = 0xFFFFFFFF;
    // user::rw-, user:nobody:r--, group::---, mask::r--, other::---
    const std::string acl = aclBytes(
        {{0x01, 6, none}, {0x02, 4, 65534}, {0x04, 0, none}, {0x10, 4, none}, {0x20, 0, none}});
    // A default ACL on the folder, which new files inherit: user:nobody:rwx.
    const std::string inherited = aclBytes(
        {{0x01, 7, none}, {0x02, 7, 65534}, {0x04, 7, none}, {0x10, 7, none}, {0x20, 5, none}});
    TempFolder folder;
    const fs::path file = folder.write("geteilt.txt", oldBytes);
    const fs::path plain = folder.write("ohne.txt", oldBytes);
    const std::string comment = "Notiz zur Datei";
    if (::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(file.c_str(), "user.kommentar", comment.data(), comment.size(), 0) != 0 ||
        ::setxattr(folder.path().c_str(), "system.posix_acl_default", inherited.data(),
                   inherited.size(), 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system takes no ACL or user attributes";
    const mode_t mode = statOf(file).st_mode & 07777;

    saveTextFile(file, "neu");
    saveTextFile(plain, "neu");
    EXPECT_EQ(TempFolder::read(file), "neu\r\n");
    EXPECT_EQ(attribute(file, "system.posix_acl_access"), acl);
    EXPECT_EQ(attribute(file, "user.kommentar"), comment);
    EXPECT_EQ(statOf(file).st_mode & 07777, mode);
    // A file without an ACL gets none from the folder either.
    EXPECT_EQ(attribute(plain, "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(statOf(plain).st_mode & 07777, 0644u);
    EXPECT_EQ(folder.entryCount(), 2u);
}

// Only the temporary files a killed save of this very file could have left go: names of its
// key, regular files of this user, and none that a running save holds.
TEST(Saver, RemovesTemporaryFilesOfKilledSaves)
{
    TempFolder folder;
    const fs::path file = folder.write("a.txt", oldBytes);
    const std::string key = document::sideFileKey(file);
    const std::string own = ".lumevara-" + key + "-";
    const std::string otherKey = document::sideFileKey(folder.path() / "b.txt");
    for (const std::string &name :
         {own + "0000abcd.tmp", own + "0000abcd.bak", own + "0000abcg.tmp", own + "abcd.tmp",
          ".lumevara-" + otherKey + "-0000abcd.tmp"})
        folder.write(name, "Reste");
    fs::create_symlink("a.txt", folder.path() / (own + "0000abcf.tmp"));
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(folder.write(own + "0000abce.tmp", "fremd").c_str(), 65534, 65534), 0);
    }
    const document::SideFile running(folder.path(), key, document::SideFileKind::Temporary);
    ASSERT_TRUE(running.valid());
    ASSERT_EQ(running.path().filename().string().size(), own.size() + 12);

    saveTextFile(file, "neu");
    EXPECT_EQ(TempFolder::read(file), "neu\r\n");
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    std::set<std::string> expected{"a.txt",
                                   own + "0000abcd.bak",
                                   own + "0000abcg.tmp",
                                   own + "abcd.tmp",
                                   ".lumevara-" + otherKey + "-0000abcd.tmp",
                                   own + "0000abcf.tmp",
                                   running.path().filename().string()};
    if (root)
        expected.insert(own + "0000abce.tmp");
    EXPECT_EQ(names, expected);
}

// The next open of a file whose in-place save was killed says where the old bytes are kept:
// beside the file and in the state folder, not while a save still holds them, and not for
// files of another user.
TEST(InterruptedSave, OpenReportsTheKeptBackups)
{
    TempFolder folder;
    const fs::path state = folder.path() / "zustand";
    fs::create_directories(state / "lumevara");
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::unique_ptr<void, void (*)(void *)> unsetState(
        &folder, [](void *) { unsetenv("XDG_STATE_HOME"); });
    const fs::path file = folder.write("a.txt", "halb neu, halb alt\r\n");
    const std::string own = ".lumevara-" + document::sideFileKey(file) + "-";
    const fs::path beside = folder.write(own + "00000001.bak", oldBytes);
    const fs::path kept = state / "lumevara" / (own + "00000002.bak");
    std::ofstream(kept, std::ios::binary) << oldBytes;
    document::SideFile running(folder.path(), document::sideFileKey(file),
                               document::SideFileKind::Backup);
    ASSERT_TRUE(running.markAsBackup());
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(folder.write(own + "00000003.bak", "fremd").c_str(), 65534, 65534), 0);
    }
    folder.write(".lumevara-" + document::sideFileKey(folder.path() / "b.txt") + "-00000004.bak",
                 "andere Datei");

    const document::OpenResult opened = document::openDocument(file.string());
    ASSERT_TRUE(opened.document);
    EXPECT_EQ(opened.notice, "Ein früheres Speichern der Datei „" + file.string() +
                                 "“ wurde abgebrochen, bevor es fertig war. Die Datei kann "
                                 "deshalb teils neuen und teils alten Text enthalten.\n\nIhr "
                                 "Inhalt vor diesem Speichern ist gesichert in:\n" +
                                 beside.string() + "\n" + kept.string() +
                                 "\n\nLöschen Sie die Sicherung, sobald Sie sie nicht mehr "
                                 "brauchen.");
    fs::remove(beside);
    fs::remove(kept);
    EXPECT_EQ(document::openDocument(file.string()).notice, "");
}

} // namespace

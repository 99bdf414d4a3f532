// The files a save makes beside the document: a temporary file that becomes the new document,
// and a backup copy of the old bytes while the document is rewritten in place.
//
// Their names are short whatever the document's name: ".lumevara-<key>-<8 hex digits>.tmp",
// where the key (16 hex digits) stands for the document's full path; a backup is renamed to end
// in ".bak" once it holds all the old bytes, synced. A save holds an exclusive lock (flock) on
// its files while it runs, so an unlocked one was left by a save that never finished.
#pragma once

#include "PosixIo.h"

#include <filesystem>
#include <string>
#include <vector>

namespace document {

enum class SideFileKind
{
    Temporary, // becomes the document by a rename; mode 0666 less the umask
    Backup,    // the old bytes during an in-place rewrite; mode 0600
};

// The key of a document in its side files' names: a hash of its absolute path, with every
// symbolic link resolved where the path exists.
std::string sideFileKey(const std::filesystem::path &document);
// The same for a path that is already absolute with every link resolved.
std::string sideFileKeyOfFullPath(const std::filesystem::path &full);

// A new side file, created with O_EXCL | O_NOFOLLOW and locked. When it goes, its name is
// removed (unless kept) before its lock is released.
class SideFile
{
public:
    // Check valid(); error() holds the errno of a failed creation. The file is made in the open
    // folder `folder`; `folderPath` is that folder's path, for path().
    SideFile(int folder, const std::filesystem::path &folderPath, const std::string &key,
             SideFileKind kind);
    SideFile(const std::filesystem::path &folder, const std::string &key, SideFileKind kind);
    ~SideFile();
    SideFile(const SideFile &) = delete;
    SideFile &operator=(const SideFile &) = delete;

    bool valid() const { return m_file.valid(); }
    int error() const { return m_error; }
    int fd() const { return m_file.get(); }
    // Its folder (a descriptor) and its name there.
    int folder() const { return m_folder.get(); }
    const std::string &name() const { return m_name; }
    const std::filesystem::path &path() const { return m_path; }
    // Closes the descriptor written through and reports the result (errno set on failure);
    // the lock stays until the object goes.
    bool close() { return m_file.close(); }
    // The name stays when the object goes: renamed into place, or a backup that must stay.
    void keep() { m_keep = true; }
    // Gives a complete backup its ".bak" name; false with errno set on failure.
    bool markAsBackup();

private:
    void create(const std::filesystem::path &folderPath, const std::string &key, SideFileKind kind);

    io::FileDescriptor m_folder;
    std::string m_name;
    std::filesystem::path m_path;
    io::FileDescriptor m_file;
    io::FileDescriptor m_lock; // a duplicate: the lock outlives close()
    int m_error = 0;
    bool m_keep = false;
};

// Removes the ".tmp" files of earlier saves of the document with this key that were killed part
// way from the open folder `folder`: only unlocked regular files of this user with a single
// name. Best effort.
void removeStaleTemporaryFiles(int folder, const std::string &key);

// The folder for backups that cannot be written beside their document:
// $XDG_STATE_HOME/lumevara, or ~/.local/state/lumevara when that is unset. Created (mode 0700)
// when missing; empty when it cannot be made or cannot be trusted (another user's, or writable
// by others: errno EACCES).
std::filesystem::path stateFolder(bool create);

// Backup copies of `document` left by in-place saves that were killed before the new text was
// synced, beside it and in the state folder.
std::vector<std::filesystem::path> interruptedSaveBackups(const std::filesystem::path &document);

} // namespace document

// Where a save goes, found once when the file is opened: the folder that holds the file, kept
// open, and the file's name in it. Saves write relative to that folder, so a symbolic link on
// the way that is re-pointed later (or a folder renamed) cannot send the text elsewhere.
#pragma once

#include "FileIdentity.h"
#include "PosixIo.h"
#include "SaveError.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace document {

class SaveTarget
{
public:
    // Resolves `path` (bytes as the file system takes them) now. Symbolic links are followed, in
    // every component of the path as at its end, except where the kernel's protected-symlinks
    // rule would not follow them: a link of another user in a sticky folder that everyone may
    // write to, unless the folder is that user's. Never throws: a path that cannot be resolved
    // keeps its failure, which every save through it reports.
    explicit SaveTarget(const std::filesystem::path &path);
    // The target at `path`, another name in the folder of `beside`'s path (the folder found when
    // `beside` was resolved, whatever its path leads to now).
    SaveTarget(const SaveTarget &beside, const std::filesystem::path &path);
    SaveTarget(const SaveTarget &) = delete;
    SaveTarget &operator=(const SaveTarget &) = delete;

    // The path as given, for messages.
    const std::filesystem::path &path() const { return m_path; }
    bool valid() const { return !m_failure; }
    // True when the resolution stopped at a link that the rule above does not follow.
    bool refusedLink() const { return m_refusedLink; }
    // Throws the resolution's failure (SaveError), if there was one.
    void check() const;
    // The resolution's failure; null when there was none.
    const SaveError *failure() const { return m_failure ? &*m_failure : nullptr; }
    // The held folder (a descriptor for the *at calls) and the file's name in it; -1 and empty
    // when the resolution failed.
    int folder() const { return m_folder.get(); }
    const std::string &name() const { return m_name; }
    // The file's full path with every link resolved, as it was when resolved: its side files
    // are named after it, and messages name the folder of a kept backup by it.
    const std::filesystem::path &resolved() const { return m_resolved; }
    // The key of the file's side files (see sideFileKey).
    const std::string &key() const { return m_key; }

    // What is at the name in the folder now, a link not followed; nothing when nothing is there.
    std::optional<FileIdentity> identity() const;
    // True when something is at the name now that is not the file `known` describes (`known`
    // empty: there was no file).
    bool changedSince(const std::optional<FileIdentity> &known) const;
    // True when the folder found by the resolution has been removed since (another folder may
    // have taken its path).
    bool folderRemoved() const;
    // Removes the temporary files that killed saves of this file left in its folder (see
    // removeStaleTemporaryFiles). Best effort.
    void removeStaleTemporaryFiles() const;

private:
    void resolveName(int pathFolder, const std::filesystem::path &physical, std::string name);
    void fail(const SaveError &error, bool refusedLink);

    std::filesystem::path m_path;
    // The folder the path itself names, before a link at its end is followed: redirected names
    // beside the file are found there.
    io::FileDescriptor m_pathFolder;
    std::filesystem::path m_pathFolderResolved;
    io::FileDescriptor m_folder;
    std::string m_name;
    std::filesystem::path m_resolved;
    std::string m_key;
    std::optional<SaveError> m_failure;
    bool m_refusedLink = false;
};

// True when the kernel's protected-symlinks and protected-regular rules would let this process
// go through an entry of `owner` in the folder `folder` (a link to follow, or an existing file
// to replace or write into): outside a sticky folder that everyone may write to, or when the
// entry belongs to this user or to the folder's owner. Elsewhere another user may have put it
// there, at the name an unlisted file's saves go to say, to make the save overwrite a file of
// their choice or hand them the text.
bool trustedEntry(int folder, uid_t owner);

} // namespace document

// The folder that keeps what must outlive a crash (journals of unsaved edits, their set-asides,
// backups of interrupted saves) and the rules for trusting it and what it holds.
//
// It is used only when it belongs to the running user and nobody else can write to it (nor to a
// folder above it, unless that one is sticky, as /tmp is, or belongs to root): otherwise another
// user could plant files there that this one would read, or links that this one would write
// through. Each file in it is opened without following a link and checked on the open
// descriptor: a regular file of this user, with one name, that nobody else can write.
#pragma once

#include <string>

namespace document {

// $XDG_STATE_HOME/lumevara, or ~/.local/state/lumevara when that is unset or not absolute (the
// password database's home when HOME is unset); empty when there is no home either. Unchecked.
std::string stateFolderPath();

struct StateFolderCheck
{
    std::string path;
    // Empty when the folder can be trusted; otherwise what is wrong with it, in German.
    std::string problem;
    // The problem is only that it could not be made (a full disk, say): nothing found there
    // is to be distrusted, and making it may work later.
    bool notMade = false;
    bool trusted() const { return problem.empty(); }
};

// Checks the state folder, creating it (mode 0700, with any missing folder above it) when
// `create` is set and it is missing. A missing folder that is not to be created is trusted:
// there is nothing in it.
StateFolderCheck checkStateFolder(bool create);
// The same for a given folder (tests).
StateFolderCheck checkStateFolder(const std::string &folder, bool create);

// Opens an existing file of the state folder (O_NOFOLLOW; O_NONBLOCK, so that a FIFO planted
// there cannot hold it up) and returns the descriptor only when it is a regular file of this
// user with one name that nobody else can write; else -1 (errno EPERM for a file that fails
// those checks).
int openStateFile(const std::string &path, int flags);

// Creates a new file only this user can read and write: O_CREAT | O_EXCL | O_NOFOLLOW, mode
// 0600, never through a link nor over anything that stands at the name. For set-asides,
// backups and journals. Returns the descriptor (read and write) or -1 with errno set.
int createPrivateFile(const std::string &path);

} // namespace document

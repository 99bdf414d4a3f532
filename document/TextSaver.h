// Saving text as UTF-8 with CR LF after every line, without ever leaving a half-written file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace document {

// A failed save. what() is the detail for the message box: German sentences saying what failed,
// the system's error text in parentheses.
class SaveError : public std::runtime_error
{
public:
    enum class Kind
    {
        Create, // the target cannot be created or replaced: write-protected, no access, no folder
        Write,  // a later step failed: writing, flushing, syncing, renaming
    };
    SaveError(Kind kind, const std::string &detail) : std::runtime_error(detail), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// How far a save has come: `done` of the text's `total` bytes are written.
using SaveProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Writes the text (lines joined by '\n', given as up to two consecutive pieces) to `path`: no
// byte-order mark, every line followed by CR LF, bytes otherwise unchanged; an empty text gives
// an empty file, or with `emptyLine` one empty line (CR LF). A symbolic link is followed and its
// target written, except where the kernel's protected-symlinks rule would not follow it (a link
// of another user in a sticky folder that everyone may write to): that is refused, as is an
// existing file of another user there.
//
// Normally a new file is written beside the target, synced and renamed over it, then the folder
// is synced; the target keeps its permission bits, owner, group, ACL and extended attributes.
// When that would change what the file is (several hard links, an owner or attribute that
// cannot be restored) or cannot be done (no new file may be made in the folder, the rename is
// refused: a mount point, another user's file in a sticky folder) the target is rewritten in
// place instead, after a synced copy of its old bytes has been written beside it, or in the
// state folder when its own folder takes no new file; a failed write puts the old bytes back
// from that copy. A target without any write permission bit is refused, also for root. Every
// save first removes temporary files that killed saves of the same file left behind. On failure
// the target keeps its old bytes and no temporary file stays behind; throws SaveError.
//
// `progress`, when given, hears how many bytes of the text are written, every MiB or so.
void saveTextFile(const std::filesystem::path &path, std::string_view first,
                  std::string_view second = {}, bool emptyLine = false,
                  const SaveProgress &progress = {});

// The whole message box text for a failed save: "Fehler beim Speichern der Datei: " + detail
// when the save could not start (the target cannot be created or written), "Unerwarteter
// Fehler beim Speichern: " + detail for every other failure.
std::string saveFailureMessage(const std::exception &error);

// saveTextFile that reports a failure as its message text instead of throwing.
std::optional<std::string> saveDocument(const std::string &path, std::string_view first,
                                        std::string_view second = {}, bool emptyLine = false,
                                        const SaveProgress &progress = {});

} // namespace document

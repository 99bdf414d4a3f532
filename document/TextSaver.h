// Saving text as UTF-8 with CR LF after every line, without ever leaving a half-written file.
#pragma once

#include "SaveError.h"
#include "SaveTarget.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace document {

// How far a save has come: `done` of the text's `total` bytes are written.
using SaveProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Writes the text (lines joined by '\n', given as up to two consecutive pieces) to `path`: no
// byte-order mark, every line followed by CR LF, bytes otherwise unchanged; an empty text gives
// an empty file, or with `emptyLine` one empty line (CR LF). Symbolic links are followed, at the
// end of the path and on the way (see SaveTarget), except where the kernel's protected-symlinks
// rule would not follow them (a link of another user in a sticky folder that everyone may write
// to): that is refused, as is an existing file of another user there.
//
// Normally a new file is written beside the target, synced and renamed over it, then the folder
// is synced; the target keeps its permission bits, owner, group, ACL and extended attributes.
// When that would change what the file is (several hard links, an owner or attribute that
// cannot be restored) or cannot be done (no new file may be made in the folder, the rename is
// refused: a mount point, another user's file in a sticky folder) the target is rewritten in
// place instead, after a synced copy of its old bytes has been written beside it, or in the
// state folder when its own folder takes no new file; a failed write puts the old bytes back
// from that copy. The same happens when the new file finds no room beside the target (a full
// disk or quota), with the copy in the state folder where there is no room for it beside the
// target either; where neither has room, nothing is written. A target without any write
// permission bit is refused, also for root. Every save first removes temporary files that
// killed saves of the same file left behind. On failure the target keeps its old bytes and no
// temporary file stays behind; throws SaveError.
//
// `progress`, when given, hears how many bytes of the text are written, every MiB or so.
void saveTextFile(const std::filesystem::path &path, std::string_view first,
                  std::string_view second = {}, bool emptyLine = false,
                  const SaveProgress &progress = {});
// The same into a target resolved before (when its file was opened): the file is written in the
// folder found then, and a link that appeared at its name since is refused, not followed.
void saveTextFile(const SaveTarget &target, std::string_view first, std::string_view second = {},
                  bool emptyLine = false, const SaveProgress &progress = {});

// The whole message box text for a failed save: "Fehler beim Speichern der Datei: " + detail
// when the save could not start (the target cannot be created or written), "Unerwarteter
// Fehler beim Speichern: " + detail for every other failure.
std::string saveFailureMessage(const std::exception &error);

// saveTextFile that reports a failure as its message text instead of throwing.
std::optional<std::string> saveDocument(const std::string &path, std::string_view first,
                                        std::string_view second = {}, bool emptyLine = false,
                                        const SaveProgress &progress = {});
std::optional<std::string> saveDocument(const SaveTarget &target, std::string_view first,
                                        std::string_view second = {}, bool emptyLine = false,
                                        const SaveProgress &progress = {});

} // namespace document

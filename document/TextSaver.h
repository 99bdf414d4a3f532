// Saving text as UTF-8 with CR LF after every line, without ever leaving a half-written file.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace document {

// A failed save. what() is the detail for the message box.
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

// Writes the text (lines joined by '\n', given as up to two consecutive pieces) to `path`: no
// byte-order mark, every line followed by CR LF, bytes otherwise unchanged; an empty text gives
// an empty file, or with `emptyLine` one empty line (CR LF). A symbolic link is followed and its
// target written.
//
// Normally a new file is written beside the target, synced and renamed over it, then the folder
// is synced; the target keeps its permission bits, owner and group. When renaming would change
// what the file is (several hard links, or an owner that cannot be restored) the target is
// rewritten in place instead, after a synced copy of its old bytes has been written beside it;
// a failed write puts the old bytes back from that copy. A target without any write permission
// bit is refused, also for root. On failure the target keeps its old bytes and no temporary
// file stays behind; throws SaveError.
void saveTextFile(const std::filesystem::path &path, std::string_view first,
                  std::string_view second = {}, bool emptyLine = false);

// The whole message box text for a failed save: "Fehler beim Speichern der Datei: " + detail
// when the target could not be created, "Unerwarteter Fehler beim Speichern: " + detail for
// every other failure.
std::string saveFailureMessage(const std::exception &error);

// saveTextFile that reports a failure as its message text instead of throwing.
std::optional<std::string> saveDocument(const std::string &path, std::string_view first,
                                        std::string_view second = {}, bool emptyLine = false);

} // namespace document

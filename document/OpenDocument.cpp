// Open: existence test, load, code page conversion, and the message for each failure.
#include "OpenDocument.h"

#include "CodePage.h"
#include "Messages.h"
#include "SaveFiles.h"

#include <filesystem>
#include <vector>

namespace document {

namespace {

std::filesystem::path fromUtf8(const std::string &path)
{
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t *>(path.data()), path.size()));
}

// The notice for backups that killed saves of `path` left behind; empty for none.
std::string interruptedSaveNotice(const std::string &path,
                                  const std::vector<std::filesystem::path> &backups)
{
    if (backups.empty())
        return {};
    std::string notice = "Ein früheres Speichern der Datei „" + path +
                         "“ wurde abgebrochen, bevor es fertig war. Die Datei kann deshalb "
                         "teils neuen und teils alten Text enthalten.\n\nIhr Inhalt vor diesem "
                         "Speichern ist gesichert in:";
    for (const std::filesystem::path &backup : backups)
        notice.append("\n").append(backup.string());
    return notice + "\n\nLöschen Sie die Sicherung, sobald Sie sie nicht mehr brauchen.";
}

} // namespace

bool fileExists(const std::string &path)
{
    // The system would take the name only up to a NUL: another file's.
    if (path.find('\0') != std::string::npos)
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(fromUtf8(path), error);
}

OpenResult openDocument(const std::string &path, const LoadProgress &progress)
{
    OpenResult result;
    if (!fileExists(path)) {
        result.message = std::string(fileNotFoundPrefix) + path;
        return result;
    }
    try {
        LoadedText loaded = loadTextFile(fromUtf8(path), progress);
        if (loaded.encoding == "ANSI") {
            loaded.text = ansiToUtf8(std::move(loaded.text));
            // The conversion moves the bytes: the editor indexes the new text itself.
            loaded.lineStarts = LineStarts();
        }
        result.document = std::move(loaded);
    } catch (const LoadCancelled &) {
        result.cancelled = true;
    } catch (const FileOpenError &error) {
        result.message = std::string(openErrorPrefix) + error.what();
    } catch (const std::bad_alloc &error) {
        result.message = std::string(unexpectedErrorPrefix) + unexpectedFailureText(error);
    } catch (const std::exception &error) {
        result.message = std::string(unexpectedErrorPrefix) + error.what();
    }
    if (result.document)
        result.notice = interruptedSaveNotice(path, interruptedSaveBackups(fromUtf8(path)));
    return result;
}

} // namespace document

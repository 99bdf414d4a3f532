// Loading real files: marks, UTF-16, line ends, bytes kept, and open failures.
#include "FileChecksum.h"
#include "OpenDocument.h"
#include "TempFolder.h"
#include "TextLoader.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <variant>

using document::loadTextFile;

namespace {

struct LoadCase
{
    const char *name;
    std::string bytes;
    std::string text;
    std::int64_t lines;
    const char *encoding;
};

class LoaderTable : public ::testing::TestWithParam<LoadCase>
{
};

// Line starts of `text` the obvious way, with the final length + 1.
std::vector<std::int64_t> startsOf(const std::string &text)
{
    std::vector<std::int64_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            starts.push_back(std::int64_t(i) + 1);
    starts.push_back(std::int64_t(text.size()) + 1);
    return starts;
}

std::vector<std::int64_t> startsGiven(const document::LineStarts &starts)
{
    return std::visit(
        [](const auto &given) { return std::vector<std::int64_t>(given.begin(), given.end()); },
        starts);
}

// The loaded text, its line count and the line index it comes with, for a file read in pieces
// of `chunk` bytes: every line end and CR LF pair also falls on the edge of a piece.
void expectLoaded(const document::LoadedText &loaded, const std::string &text, std::int64_t lines,
                  std::size_t chunk)
{
    ASSERT_TRUE(loaded.text == text) << "pieces of " << chunk;
    EXPECT_EQ(loaded.lineCount, lines) << "pieces of " << chunk;
    const std::vector<std::int64_t> starts = startsGiven(loaded.lineStarts);
    // Only text decoded after reading comes without an index.
    if (!starts.empty() || loaded.encoding.rfind("UTF-16", 0) != 0) {
        EXPECT_TRUE(starts == startsOf(text)) << "pieces of " << chunk;
    }
}

TEST_P(LoaderTable, GivesJoinedLinesCountAndIndex)
{
    TempFolder folder;
    const fs::path file = folder.write("doc.txt", GetParam().bytes);
    for (std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7),
                              document::defaultReadChunk}) {
        const auto loaded = loadTextFile(file, {}, chunk);
        expectLoaded(loaded, GetParam().text, GetParam().lines, chunk);
        EXPECT_EQ(loaded.encoding, GetParam().encoding);
        EXPECT_EQ(loaded.checksum, document::fileChecksum(file.string())) << "pieces of " << chunk;
    }
}

std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int v : values)
        result.push_back(char(v));
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoaderTable,
    ::testing::Values(
        LoadCase{"Empty", "", "", 0, "UTF-8"},
        LoadCase{"CrLfAtEnd", "a\r\nb\r\n", "a\nb", 2, "UTF-8"},
        LoadCase{"NoFinalLineEnd", "a\r\nb", "a\nb", 2, "UTF-8"},
        LoadCase{"LoneLf", "a\nb\n", "a\nb", 2, "UTF-8"},
        LoadCase{"LoneCr", "a\rb\r", "a\nb", 2, "UTF-8"},
        LoadCase{"LfCrIsTwoLineEnds", "a\n\rb", "a\n\nb", 3, "UTF-8"},
        LoadCase{"OnlyALineEnd", "\r\n", "", 1, "UTF-8"},
        LoadCase{"EmptyLastLine", "a\r\n\r\n", "a\n", 2, "UTF-8"},
        LoadCase{"MixedEnds", "1\r2\n3\r\n4", "1\n2\n3\n4", 4, "UTF-8"},
        LoadCase{"OnlyLineEnds", "\r\r\n\n\r\n\r", "\n\n\n\n", 5, "UTF-8"},
        LoadCase{"OneLoneCr", "\r", "", 1, "UTF-8"},
        // Line ends around the sixteen-byte steps of the scan and around the sample's end.
        LoadCase{"LineEndsAroundSteps",
                 std::string(15, 'a') + "\n" + std::string(15, 'b') + "\r\n" +
                     std::string(16, 'c') + "\r" + std::string(1000, 'd') + "\r\nz",
                 std::string(15, 'a') + "\n" + std::string(15, 'b') + "\n" + std::string(16, 'c') +
                     "\n" + std::string(1000, 'd') + "\nz",
                 5, "UTF-8"},
        LoadCase{"Utf8MarkRemoved", "\xEF\xBB\xBFHallo\r\n", "Hallo", 1, "UTF-8"},
        LoadCase{"Utf8MarkOnly", "\xEF\xBB\xBF", "", 0, "UTF-8"},
        LoadCase{"Windows1252KeptAsBytes",
                 "Gr\xFC\xDF"
                 "e",
                 "Gr\xFC\xDF"
                 "e",
                 1, "ANSI"},
        LoadCase{"NulAndInvalidKept", std::string("a\0b\xFF\xC3(\r\nz", 9),
                 std::string("a\0b\xFF\xC3(\nz", 8), 2, "ANSI"},
        // The sample's last byte leads a character: the bytes behind it decide.
        LoadCase{"LeadByteAtSampleEndThenText", std::string(1023, 'a') + "\xE4rger",
                 std::string(1023, 'a') + "\xE4rger", 1, "ANSI"},
        LoadCase{"CharacterCompletedBehindSample", std::string(1021, 'a') + "\xF0\x9F\x98\x80z",
                 std::string(1021, 'a') + "\xF0\x9F\x98\x80z", 1, "UTF-8"},
        LoadCase{"CharacterCutByFileEndBehindSample", std::string(1023, 'a') + "\xE2\x82",
                 std::string(1023, 'a') + "\xE2\x82", 1, "ANSI"},
        LoadCase{"Utf16Le", bytes({0xFF, 0xFE, 'H', 0, 0xE4, 0, '\r', 0, '\n', 0, 'x', 0}),
                 "H\xC3\xA4\nx", 2, "UTF-16LE"},
        LoadCase{"Utf16Be", bytes({0xFE, 0xFF, 0, 'H', 0x20, 0xAC, 0, '\r', 0, 'y'}),
                 "H\xE2\x82\xAC\ny", 2, "UTF-16BE"},
        LoadCase{"Utf16SurrogatePair", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}),
                 "\xF0\x9F\x98\x80", 1, "UTF-16LE"},
        LoadCase{"Utf16LoneSurrogatesAndOddByte",
                 bytes({0xFF, 0xFE, 0x3D, 0xD8, 'a', 0, 0x00, 0xDE, 'b'}),
                 "\xEF\xBF\xBD"
                 "a\xEF\xBF\xBD\xEF\xBF\xBD",
                 1, "UTF-16LE"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Loader, LargeFileWithLineEndsEverywhere)
{
    // Line ends fall on the sample's edge and far behind it; a CR LF pair split by the sample.
    // Big enough for two threads to read it: pieces of an odd size split CR LF pairs too.
    std::string content = std::string(1023, 'a') + "\r\n";
    std::string expected = std::string(1023, 'a') + "\n";
    for (int i = 0; content.size() < (std::size_t(17) << 20); ++i) {
        const std::string line = std::string(std::size_t(i % 37), char('a' + i % 26));
        const char *end = i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
        content += line + end;
        expected += line + "\n";
    }
    expected.pop_back();
    TempFolder folder;
    const fs::path file = folder.write("big.html", content);
    const std::int64_t lines = std::count(expected.begin(), expected.end(), '\n') + 1;
    for (std::size_t chunk : {std::size_t(4093), document::defaultReadChunk}) {
        const auto loaded = loadTextFile(file, {}, chunk);
        expectLoaded(loaded, expected, lines, chunk);
        EXPECT_EQ(loaded.checksum, document::fileChecksum(file.string())) << "pieces of " << chunk;
        // Room to type in without a copy of the whole text.
        EXPECT_GE(loaded.text.capacity() - loaded.text.size(), std::size_t(1) << 20);
    }
}

TEST(Loader, ChecksumIsTheFilesAroundItsBlockEdges)
{
    // The file's checksum sums blocks of 1 MiB; a mark and CR LF pairs that the load converts in
    // place must be summed as they were in the file, also where pieces are read, summed and
    // converted by two threads (from 16 MiB on) and where a block spans pieces.
    constexpr std::size_t block = std::size_t(1) << 20;
    TempFolder folder;
    for (const char *mark : {"", "\xEF\xBB\xBF", "\xFF\xFE"}) {
        for (std::size_t size : {block - 1, block, block + 1, 3 * block, 16 * block + 1}) {
            std::string content = mark;
            for (int i = 0; content.size() < size; ++i)
                content += i % 2 ? "ab\r\n" : "\rc\n";
            content.resize(size);
            const fs::path file = folder.write("sum.txt", content);
            for (std::size_t chunk : {std::size_t(4093), block, 4 * block}) {
                EXPECT_EQ(loadTextFile(file, {}, chunk).checksum,
                          document::fileChecksum(file.string()))
                    << "mark " << std::strlen(mark) << ", size " << size << ", pieces of " << chunk;
            }
        }
    }
}

TEST(OpenDocument, ConvertsAnsiAndReportsFailuresWithTheirMessage)
{
    TempFolder folder;
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const fs::path file = folder.write("Notiz.TXT", "Gr\xFC\xDF"
                                                    "e\r\n");
    auto opened = document::openDocument(file.string());
    ASSERT_TRUE(opened.document);
    EXPECT_EQ(opened.document->encoding, "ANSI");
    EXPECT_EQ(opened.document->text, "Gr\xC3\xBC\xC3\x9F"
                                     "e");
    EXPECT_EQ(opened.document->lineCount, 1);

    const std::string missing = (folder.path() / "fehlt.txt").string();
    EXPECT_EQ(document::openDocument(missing).message, "Datei nicht gefunden: " + missing);
    EXPECT_EQ(document::openDocument(folder.path().string()).message,
              "Datei nicht gefunden: " + folder.path().string());
    EXPECT_FALSE(document::openDocument(missing).document);
}

TEST(OpenDocument, UnreadableFileGivesTheOpenMessage)
{
    TempFolder folder;
    const fs::path file = folder.write("geheim.txt", "x");
    fs::permissions(file, fs::perms::none);
    fs::permissions(folder.path(), fs::perms::all);
    const std::string expected = "Fehler beim Öffnen der Datei: Die Datei „" + file.string() +
                                 "“ kann nicht geöffnet werden (Keine Berechtigung).";
    // Root reads files without read permission, so the open runs as nobody in a child.
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        const auto opened = document::openDocument(file.string());
        _exit(!opened.document && opened.message == expected ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Loader, ReadsWhatAFileGrewByWhileItWasRead)
{
    // A log written to while it is opened: the bytes behind the size taken at the start are read
    // on in steps that grow, a CR LF pair split by the old end, and summed as they are.
    std::string content;
    std::string expected;
    auto addLines = [&](std::size_t until) {
        for (int i = 0; content.size() < until; ++i) {
            const std::string line = std::string(std::size_t(i % 41), char('a' + i % 26));
            const char *end = i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
            content += line + end;
            expected += line + "\n";
        }
    };
    addLines(5000);
    content += "ende\r";
    expected += "ende\n";
    TempFolder folder;
    const fs::path file = folder.write("wächst.log", content);
    const std::size_t before = content.size();
    content += "\n"; // completes the CR LF pair
    addLines(60000);
    expected.pop_back();
    bool grown = false;
    const auto loaded = loadTextFile(file, [&](std::int64_t, std::int64_t) {
        if (!std::exchange(grown, true))
            folder.write("wächst.log", content);
    });
    ASSERT_TRUE(grown);
    ASSERT_GT(content.size(), before);
    expectLoaded(loaded, expected, std::count(expected.begin(), expected.end(), '\n') + 1, 0);
    EXPECT_EQ(loaded.checksum, document::fileChecksum(file.string()));
}

TEST(Loader, MissingFileThrowsOpenError)
{
    TempFolder folder;
    EXPECT_THROW(loadTextFile(folder.path() / "nichts"), document::FileOpenError);
    EXPECT_THROW(loadTextFile(folder.path()), document::FileOpenError);
}

} // namespace

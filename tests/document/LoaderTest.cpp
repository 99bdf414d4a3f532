// Loading real files: marks, UTF-16, line ends, bytes kept, and open failures.
#include "FileChecksum.h"
#include "OpenDocument.h"
#include "TempFolder.h"
#include "TextLoader.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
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

// Mixed line ends, with lines long and short enough that pieces of any size split CR LF pairs.
std::string mixedLines(std::size_t size)
{
    std::string content;
    for (int i = 0; content.size() < size; ++i)
        content += std::string(std::size_t(i % 23), char('a' + i % 26)) + (i % 3 == 0   ? "\r\n"
                                                                           : i % 3 == 1 ? "\n"
                                                                                        : "\r");
    content.resize(size);
    return content;
}

// What a load of a file that held exactly `bytes` gives: the text, its index and checksum.
void expectLoadedAs(const document::LoadedText &loaded, const TempFolder &folder,
                    const std::string &bytes, const std::string &context)
{
    const fs::path reference = folder.write("reference", bytes);
    const auto expected = loadTextFile(reference);
    EXPECT_TRUE(loaded.text == expected.text) << context;
    EXPECT_EQ(loaded.lineCount, expected.lineCount) << context;
    EXPECT_TRUE(loaded.lineStarts == expected.lineStarts) << context;
    EXPECT_EQ(loaded.checksum, expected.checksum) << context;
}

TEST(Loader, FileThatEndsBeforeItsSizeIsLoadedAsFarAsItWasRead)
{
    // The file is cut (as a log rotated by copy and truncate is) after each piece the load has
    // taken: right at the next piece's start, inside it, at its end, and below what was read.
    // The load gives what it read, as if the file had held just that.
    TempFolder folder;
    const std::string body = mixedLines(1500);
    for (const std::string mark : {"", "\xEF\xBB\xBF", "\xFF\xFE"}) {
        const std::string content = mark + body;
        for (std::size_t chunk : {std::size_t(7), std::size_t(64), std::size_t(4096)}) {
            for (const long long cut : {0LL, 1LL, (long long)chunk, -1LL}) {
                for (int at = 0;; ++at) {
                    const fs::path file = folder.write("kurz.log", content);
                    int calls = 0;
                    long long readSoFar = 0;
                    const auto loaded = loadTextFile(
                        file,
                        [&](std::int64_t done, std::int64_t) {
                            if (calls++ != at)
                                return;
                            readSoFar = done + (long long)mark.size();
                            fs::resize_file(file,
                                            std::uintmax_t(std::clamp(readSoFar + cut, 0LL,
                                                                      (long long)content.size())));
                        },
                        chunk);
                    if (calls <= at)
                        break;
                    const std::size_t kept =
                        std::min(content.size(), std::size_t(std::max(readSoFar, readSoFar + cut)));
                    expectLoadedAs(loaded, folder, content.substr(0, kept),
                                   "mark " + std::to_string(mark.size()) + ", pieces of " +
                                       std::to_string(chunk) + ", cut " + std::to_string(cut) +
                                       " behind " + std::to_string(readSoFar));
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

TEST(Loader, FileTruncatedWhileTwoThreadsReadItGivesAPrefix)
{
    // Two threads read a file large enough to share it, while another thread cuts it at a
    // random place and time: the text is always one of the file's beginnings, exactly indexed
    // and summed (the build for tests checks every access).
    std::string content;
    for (int i = 0; content.size() < (std::size_t(17) << 20); ++i)
        content += std::string(std::size_t(i % 53), char('a' + i % 26)) + "\n";
    TempFolder folder;
    std::mt19937 random(25);
    for (int run = 0; run < 8; ++run) {
        const fs::path file = folder.write("rotiert.log", content);
        const std::size_t cut = random() % content.size();
        const auto delay = std::chrono::microseconds(random() % 40000);
        std::atomic<bool> started{false};
        std::thread cutter([&] {
            started.wait(false);
            std::this_thread::sleep_for(delay);
            fs::resize_file(file, cut);
        });
        const auto loaded = loadTextFile(file, [&](std::int64_t, std::int64_t) {
            started = true;
            started.notify_one();
        });
        cutter.join();
        const std::string &text = loaded.text;
        // Nothing before the cut is lost.
        ASSERT_GE(text.size() + 1, cut) << "run " << run;
        ASSERT_EQ(content.compare(0, text.size(), text), 0) << "run " << run;
        EXPECT_TRUE(startsGiven(loaded.lineStarts) == startsOf(text)) << "run " << run;
        EXPECT_EQ(loaded.lineCount, std::int64_t(startsOf(text).size()) - 1) << "run " << run;
        // The bytes read were the text, or the text and the line end the load dropped.
        const bool lineEndDropped = text.size() < content.size() && content[text.size()] == '\n';
        const std::string read = content.substr(0, text.size() + (lineEndDropped ? 1 : 0));
        document::FileChecksum withEnd;
        withEnd.add(read.data(), read.size());
        document::FileChecksum without;
        without.add(text.data(), text.size());
        EXPECT_TRUE(loaded.checksum == withEnd.finish() || loaded.checksum == without.finish())
            << "run " << run;
    }
}

TEST(Loader, FilesOfProcAndSysAreReadToTheirRealEnd)
{
    // Their size says nothing: 0 for /proc files, a page for /sys files of a few bytes.
    int read = 0;
    for (const char *name : {"/proc/self/limits", "/proc/filesystems", "/sys/class/net/lo/address",
                             "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        std::error_code error;
        if (!fs::is_regular_file(name, error))
            continue;
        ++read;
        std::string expected = TempFolder::read(name);
        if (expected.empty())
            continue;
        document::normalizeLineEnds(expected);
        const auto opened = document::openDocument(name);
        ASSERT_TRUE(opened.document) << name << ": " << opened.message;
        EXPECT_EQ(opened.document->text, expected) << name;
    }
    if (read == 0)
        GTEST_SKIP() << "neither /proc nor /sys";
}

TEST(Loader, FileThatKeepsGrowingIsReadUpToItsAllowance)
{
    // Written to without pause while it is read: the load ends at its size at the start plus
    // the allowance.
    TempFolder folder;
    const std::string content = mixedLines(200000);
    const fs::path file = folder.write("endlos.log", content.substr(0, 5000));
    constexpr std::size_t allowance = 70001;
    const auto loaded = loadTextFile(
        file,
        [&, grown = false](std::int64_t, std::int64_t) mutable {
            if (!std::exchange(grown, true))
                folder.write("endlos.log", content);
        },
        document::defaultReadChunk, allowance);
    expectLoadedAs(loaded, folder, content.substr(0, 5000 + allowance), "allowance");
}

TEST(Loader, MissingFileThrowsOpenError)
{
    TempFolder folder;
    EXPECT_THROW(loadTextFile(folder.path() / "nichts"), document::FileOpenError);
    EXPECT_THROW(loadTextFile(folder.path()), document::FileOpenError);
}

} // namespace

// Loading real files: marks, UTF-16, line ends, bytes kept, and open failures.
#include "OpenDocument.h"
#include "TempFolder.h"
#include "TextLoader.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST_P(LoaderTable, GivesJoinedLinesAndCount)
{
    TempFolder folder;
    const auto loaded = loadTextFile(folder.write("doc.txt", GetParam().bytes));
    EXPECT_EQ(loaded.text, GetParam().text);
    EXPECT_EQ(loaded.lineCount, GetParam().lines);
    EXPECT_EQ(loaded.encoding, GetParam().encoding);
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
    std::string content = std::string(1023, 'a') + "\r\n";
    std::string expected = std::string(1023, 'a') + "\n";
    for (int i = 0; content.size() < 300000; ++i) {
        const std::string line = std::string(std::size_t(i % 37), char('a' + i % 26));
        const char *end = i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
        content += line + end;
        expected += line + "\n";
    }
    expected.pop_back();
    TempFolder folder;
    const auto loaded = loadTextFile(folder.write("big.html", content));
    EXPECT_TRUE(loaded.text == expected);
    EXPECT_EQ(loaded.lineCount, std::count(expected.begin(), expected.end(), '\n') + 1);
    // Room to type in without a copy of the whole text.
    EXPECT_GE(loaded.text.capacity() - loaded.text.size(), content.size() / 8);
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
                                 "“ kann nicht geöffnet werden (Permission denied).";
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

TEST(Loader, MissingFileThrowsOpenError)
{
    TempFolder folder;
    EXPECT_THROW(loadTextFile(folder.path() / "nichts"), document::FileOpenError);
    EXPECT_THROW(loadTextFile(folder.path()), document::FileOpenError);
}

} // namespace

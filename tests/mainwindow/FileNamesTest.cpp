// File names between bytes and QString: every byte string comes back unchanged, valid UTF-8
// reads as itself, and what a caption shows has no stray surrogates.
#include "FileNames.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(FileNames, EveryByteStringRoundTrips)
{
    const struct
    {
        const char *name;
        std::string bytes;
        QString shown;
    } cases[] = {
        {"ascii", "/tmp/a b.txt", "/tmp/a b.txt"},
        {"utf8",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Grüße € 😀"},
        {"latin1",
         "Gr\xFC\xDF"
         "e.txt",
         "Gr\uFFFD\uFFFDe.txt"},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         "a\uFFFD\uFFFDb"},
        {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut at the end", "x\xE2\x82", "x\uFFFD\uFFFD"},
        {"lead before a character",
         "\xC3"
         "a\xE2\x82\xAC",
         "\uFFFDa€"},
        {"U+FFFD itself", "\xEF\xBF\xBD", "\uFFFD"},
        {"all high bytes",
         [] {
             std::string all;
             for (int b = 0x80; b <= 0xFF; ++b)
                 all += char(b);
             return all;
         }(),
         QString(128, QChar(0xFFFD))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = fileNameFromBytes(c.bytes);
        EXPECT_EQ(fileNameToBytes(name), c.bytes);
        EXPECT_EQ(displayFileName(name), c.shown);
    }
    // Two different names never map to one.
    EXPECT_NE(fileNameFromBytes("Gr\xFC\xDF"
                                "e"),
              fileNameFromBytes("Gr\xEF\xBF\xBD\xEF\xBF\xBD"
                                "e"));
}

TEST(FileNames, DroppedUrlsKeepTheirPercentEncodedBytes)
{
    EXPECT_EQ(fileNameToBytes(droppedFileName(QUrl::fromEncoded("file:///tmp/Gr%FC%DFe%20x.txt"))),
              "/tmp/Gr\xFC\xDF"
              "e x.txt");
    EXPECT_EQ(fileNameToBytes(droppedFileName(QUrl::fromLocalFile("/tmp/Grüße #1.txt"))),
              "/tmp/Gr\xC3\xBC\xC3\x9F"
              "e #1.txt");
    EXPECT_TRUE(droppedFileName(QUrl("https://example.org/a.txt")).isEmpty());
}

} // namespace

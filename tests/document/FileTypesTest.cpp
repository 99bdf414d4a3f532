// Extensions and the redirected save target.
#include "FileTypes.h"

#include <gtest/gtest.h>

using document::CheckFileNameXX;
using document::fileExtension;

namespace {

TEST(FileTypes, Extension)
{
    const std::pair<const char *, const char *> cases[] = {
        {"C:\\Daten\\Notiz.TXT", ".TXT"},
        {"archiv.tar.gz", ".gz"},
        {".htaccess", ""},
        {"/home/u/.htaccess", ""},
        {"LIESMICH", ""},
        {"name.", "."},
        {"/a.b/datei", ""},
        {"C:datei.md", ".md"},
        {"C:\\x.y\\z", ""},
        {"", ""},
        {"a/..b", ".b"},
        {"x - - - -.test ", ".test "},
    };
    for (const auto &[path, extension] : cases)
        EXPECT_EQ(fileExtension(path), extension) << path;
}

TEST(FileTypes, SaveTarget)
{
    const std::string suffix = " - - - -.test ";
    for (const char *kept : {"C:\\Daten\\Notiz.TXT", "/w/index.html", "a.LUMEV", "s.AppleScript",
                             "x.lpi", "p.Pas", "r.reg", "d.dproj", "q.sh", "n.nfo"})
        EXPECT_EQ(CheckFileNameXX(kept, kept), kept);
    for (const char *redirected : {"C:\\Daten\\Bild.png", ".htaccess", "LIESMICH", "archiv.tar.gz",
                                   "name.", "a.txt~", "a.htmlx"})
        EXPECT_EQ(CheckFileNameXX(redirected, redirected), redirected + suffix);
    // The suffix goes onto fileNameX as it is now, judged by the other name's extension.
    EXPECT_EQ(CheckFileNameXX("", ""), suffix);
    EXPECT_EQ(CheckFileNameXX("alt.png" + suffix, "alt.png" + suffix), "alt.png" + suffix + suffix);
    EXPECT_EQ(CheckFileNameXX("alt.txt", "neu.css"), "alt.txt");
}

} // namespace

// The journal format: what is written reads back; damaged, cut and foreign bytes give the valid
// prefix or nothing, never garbage.
#include "Journal.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using document::JournalEdit;

document::JournalBase sampleBase()
{
    document::JournalBase base;
    base.path = "/home/anna/Notiz.txt";
    base.identity = {2049, 123456, 42, 1700000000, 999999999};
    base.checksum = 0x0123456789ABCDEFull;
    return base;
}

std::vector<JournalEdit> sampleEdits()
{
    JournalEdit typed{JournalEdit::Kind::Replace, 3, 0, {}, "ä"};
    JournalEdit deleted{JournalEdit::Kind::Replace, 0, 5, {}, ""};
    JournalEdit ranges{JournalEdit::Kind::Ranges, 0, 0, {{1, 3}, {3, 3}, {7, 9}}, "neu\nzeile"};
    JournalEdit binary{JournalEdit::Kind::Replace, 1, 1, {}, std::string("\0\xff\r", 3)};
    JournalEdit each{JournalEdit::Kind::Each,   0,         0,
                     {{0, 4}, {4, 4}, {9, 13}}, "divxDiv", {3, 1, 3}};
    return {typed, deleted, ranges, binary, each};
}

std::string sampleJournal()
{
    std::string bytes = document::encodeJournalHeader(sampleBase());
    for (const JournalEdit &edit : sampleEdits())
        bytes += document::encodeJournalEdit(edit);
    return bytes;
}

TEST(Journal, RoundTripsHeaderAndEveryKindOfEdit)
{
    const auto contents = document::readJournal(sampleJournal());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->base, sampleBase());
    EXPECT_EQ(contents->edits, sampleEdits());
    EXPECT_FALSE(contents->damaged);
}

TEST(Journal, DamagedInputGivesTheValidPrefix)
{
    const std::string good = sampleJournal();
    const std::size_t header = document::encodeJournalHeader(sampleBase()).size();
    const std::size_t first = document::encodeJournalEdit(sampleEdits()[0]).size();
    struct Case
    {
        const char *name;
        std::string bytes;
        int edits; // -1: not a journal
        bool damaged;
    };
    std::string flippedSecond = good;
    flippedSecond[header + first + 20] ^= 0x01;
    std::string flippedHeader = good;
    flippedHeader[20] ^= 0x40;
    std::string otherVersion = good;
    otherVersion[7] = '9';
    std::string hugeLength = good;
    hugeLength[header + 8 + 7] = '\x7f';
    // Sealed, so only the reader's own checks can refuse them.
    JournalEdit piecesTooShort{JournalEdit::Kind::Each, 0, 0, {{0, 4}, {6, 9}}, "abc", {1, 1}};
    JournalEdit piecesTooLong{JournalEdit::Kind::Each, 0, 0, {{0, 4}, {6, 9}}, "abc", {1, 3}};
    JournalEdit rangesOverlap{JournalEdit::Kind::Each, 0, 0, {{0, 4}, {3, 9}}, "abc", {1, 2}};
    const Case cases[] = {
        {"empty", "", -1, false},
        {"foreign text", "Hallo Welt, kein Journal\n", -1, false},
        {"other version", otherVersion, -1, false},
        {"header cut", good.substr(0, header - 1), -1, false},
        {"header damaged", flippedHeader, -1, false},
        {"header alone", good.substr(0, header), 0, false},
        {"first record cut", good.substr(0, header + first - 1), 0, true},
        {"cut after the first record", good.substr(0, header + first + 3), 1, true},
        {"second record damaged", flippedSecond, 1, true},
        {"length beyond the end", hugeLength, 0, true},
        {"random tail", good + std::string("\x01\x00\x00\x00\x00\x00\x00\x00zz", 10), 5, true},
        {"pieces shorter than their bytes", good + document::encodeJournalEdit(piecesTooShort), 5,
         true},
        {"pieces beyond their bytes", good + document::encodeJournalEdit(piecesTooLong), 5, true},
        {"ranges overlapping", good + document::encodeJournalEdit(rangesOverlap), 5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto contents = document::readJournal(c.bytes);
        if (c.edits < 0) {
            EXPECT_FALSE(contents);
            continue;
        }
        ASSERT_TRUE(contents);
        EXPECT_EQ(int(contents->edits.size()), c.edits);
        EXPECT_EQ(contents->damaged, c.damaged);
        const auto expected = sampleEdits();
        for (std::size_t i = 0; i < contents->edits.size(); ++i)
            EXPECT_EQ(contents->edits[i], expected[i]);
    }
}

TEST(Journal, ChecksumSeesEveryByteAndChainsPieces)
{
    const std::string text = "Grüße aus der Datei, etwas länger als acht Bytes.";
    const auto whole = document::journalChecksum(text.data(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        changed[i] ^= 0x20;
        EXPECT_NE(document::journalChecksum(changed.data(), changed.size()), whole) << i;
    }
    EXPECT_NE(document::journalChecksum(text.data(), text.size() - 1), whole);

    TempFolder folder;
    const auto file = folder.write("f.txt", text);
    EXPECT_EQ(document::chainedFileChecksum(file.string()),
              document::journalChecksum(text.data(), text.size()));
    EXPECT_FALSE(document::chainedFileChecksum((folder.path() / "missing").string()));
}

TEST(Journal, FolderFollowsXdgStateHomeAndNamesAreStable)
{
    const char *saved = std::getenv("XDG_STATE_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/tmp/state", 1);
    EXPECT_EQ(document::journalFolder(), "/tmp/state/lumevara");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    ::setenv("HOME", ::getenv("HOME") ? ::getenv("HOME") : "/h", 1);
    EXPECT_EQ(document::journalFolder(), std::string(::getenv("HOME")) + "/.local/state/lumevara");
    if (saved)
        ::setenv("XDG_STATE_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");

    EXPECT_EQ(document::journalFileName("/a/b.txt"), document::journalFileName("/a/b.txt"));
    EXPECT_NE(document::journalFileName("/a/b.txt"), document::journalFileName("/a/c.txt"));
    EXPECT_EQ(document::journalFileName(""), "ohne-datei.journal");
}

} // namespace

// Recovery with real files: a journal is offered only while its file is unchanged; otherwise its
// edits are rebuilt only on a copy of the text they were made on, found by its checksum.
#include "Recovery.h"
#include "FileChecksum.h"
#include "Journal.h"
#include "SaveFiles.h"
#include "TempFolder.h"

#include <algorithm>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using document::JournalEdit;
using document::Recovery;

document::JournalBase baseOf(const fs::path &file)
{
    return {file.string(), *document::fileIdentity(file.string()),
            *document::fileChecksum(file.string())};
}

const std::vector<JournalEdit> edits = {
    {JournalEdit::Kind::Replace, 4, 0, {}, "neue "},
    {JournalEdit::Kind::Ranges, 0, 0, {{0, 3}}, "Die"},
};

std::string journalBytes(const document::JournalBase &base, const std::vector<JournalEdit> &list)
{
    std::string bytes = document::encodeJournalHeader(base);
    for (const JournalEdit &edit : list)
        bytes += document::encodeJournalEdit(edit);
    return bytes;
}

TEST(Recovery, OffersTheEditsWhileTheFileIsUnchanged)
{
    TempFolder folder;
    const fs::path file = folder.write("a.txt", "die Zeile");
    const fs::path journal = folder.write("k.journal", journalBytes(baseOf(file), edits));
    document::JournalBase current = baseOf(file);
    current.checksum = 0; // left to the call
    const Recovery found = document::findRecovery(journal.string(), current);
    EXPECT_EQ(found.kind, Recovery::Kind::Offer);
    EXPECT_EQ(found.edits, edits);
    EXPECT_FALSE(found.damaged);
    EXPECT_TRUE(fs::exists(journal)) << "kept until the user decides";
}

std::vector<std::string> namesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file changed after the crash: the edits' positions mean nothing in its text now. Nothing
// is rebuilt on it; the journal stays as it was, and no file is made.
TEST(Recovery, AChangedFileWithoutItsOldTextRebuildsNothingAndKeepsTheJournal)
{
    struct Case
    {
        const char *name;
        std::string rewrite; // what another program writes over the file
        bool sameIdentity;   // size and time kept: only the checksum tells
    };
    const Case cases[] = {{"shrunk", "di", false},
                          {"a byte prepended",
                           "\xC3"
                           "die Zeile",
                           false},
                          {"same length and time", "dxe Zeile", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.write("a.txt", "die Zeile");
        const document::JournalBase base = baseOf(file);
        const std::string bytes = journalBytes(base, edits);
        const fs::path journal = folder.write("k.journal", bytes);
        folder.write("a.txt", c.rewrite);
        document::JournalBase current = baseOf(file);
        if (c.sameIdentity)
            current.identity = base.identity;
        const Recovery found = document::findRecovery(journal.string(), current);
        EXPECT_EQ(found.kind, Recovery::Kind::Unverified);
        EXPECT_EQ(found.journalPath, journal.string());
        EXPECT_EQ(found.basePath, file.string());
        EXPECT_EQ(TempFolder::read(journal), bytes);
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"a.txt", "k.journal"}));
    }
}

// The text the edits were made on is still there, whole: the copy kept beside the journal, the
// target the opened file's saves were redirected to, or the backup of a save killed while it
// rewrote the file in place. The edits are rebuilt on that text only, into a new private file.
TEST(Recovery, TheTextTheEditsWereMadeOnIsFoundByItsChecksum)
{
    for (const std::string where : {"copy", "redirect target", "backup"}) {
        SCOPED_TRACE(where);
        TempFolder folder;
        const fs::path file = folder / "a.txt";
        const std::string old = where == "copy" ? "k.journal.base"
                                : where == "redirect target"
                                    ? "a.txt - - - -.test "
                                    : ".lumevara-" + document::sideFileKey(file) + "-0123abcd.bak";
        document::JournalBase base = baseOf(folder.write(old, "die Zeile"));
        base.path = (where == "redirect target" ? folder / old : file).string();
        folder.write("a.txt", "die Zedie Zeile"); // as a killed in-place save left it
        const fs::path journal = folder.write("k.journal", journalBytes(base, edits));
        const Recovery found = document::findRecovery(journal.string(), baseOf(file));
        ASSERT_EQ(found.kind, Recovery::Kind::SetAside);
        EXPECT_TRUE(found.failure.empty()) << found.failure;
        EXPECT_EQ(TempFolder::read(found.asidePath), "Die neue Zeile\r\n");
        EXPECT_EQ(fs::status(found.asidePath).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(fs::exists(journal)) << "its text is safe in the set-aside file";
        EXPECT_FALSE(fs::exists(folder / "k.journal.base"));
    }
}

// A journal damaged in the middle: the edits before the damage are offered, with how much of
// the journal that is, and the damaged journal is kept whole beside it.
TEST(Recovery, ADamagedJournalSaysHowMuchIsLeftAndIsKeptAside)
{
    TempFolder folder;
    const fs::path file = folder.write("a.txt", "die Zeile");
    const std::vector<JournalEdit> three = {
        edits[0], edits[1], {JournalEdit::Kind::Replace, 0, 0, {}, "!"}};
    std::string bytes = journalBytes(baseOf(file), three);
    const std::size_t second = document::encodeJournalHeader(baseOf(file)).size() +
                               document::encodeJournalEdit(three[0]).size();
    bytes[second + 20] ^= 0x10;
    const fs::path journal = folder.write("k.journal", bytes);
    const Recovery found = document::findRecovery(journal.string(), baseOf(file));
    ASSERT_EQ(found.kind, Recovery::Kind::Offer);
    EXPECT_EQ(found.edits, std::vector<JournalEdit>{three[0]});
    EXPECT_TRUE(found.damaged);
    EXPECT_EQ(found.readableBytes, second);
    EXPECT_EQ(found.journalBytes, bytes.size());
    ASSERT_FALSE(found.damagedCopy.empty());
    EXPECT_EQ(TempFolder::read(found.damagedCopy), bytes);
}

// Files in the state folder that are not this user's own regular files, writable by nobody
// else, are never read (nor removed).
TEST(Recovery, JournalsThatAreNotTheUsersOwnAreIgnored)
{
    TempFolder folder;
    const fs::path file = folder.write("a.txt", "die Zeile");
    const std::string bytes = journalBytes(baseOf(file), edits);
    const fs::path real = folder.write("real.journal", bytes);
    const fs::path writable = folder.write("w.journal", bytes);
    fs::permissions(writable, fs::perms(0666));
    const fs::path link = folder / "l.journal";
    fs::create_symlink(real, link);
    std::vector<fs::path> ignored{writable, link};
    if (::geteuid() == 0) {
        const fs::path foreign = folder.write("f.journal", bytes);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        ignored.push_back(foreign);
    }
    for (const fs::path &journal : ignored) {
        SCOPED_TRACE(journal.filename().string());
        EXPECT_EQ(document::findRecovery(journal.string(), baseOf(file)).kind,
                  Recovery::Kind::Nothing);
        EXPECT_EQ(TempFolder::read(journal), bytes);
    }
}

// The header as journals of the first format wrote it: their magic, the file's checksum chained
// over its bytes, and the header's own checksum over both.
std::string firstFormatHeader(document::JournalBase base)
{
    base.checksum = *document::chainedFileChecksum(base.path);
    std::string header = document::encodeJournalHeader(base);
    header.replace(0, 8, "LVJOURN1");
    header.resize(header.size() - 8);
    const std::uint64_t sum = document::journalChecksum(header.data(), header.size());
    for (int i = 0; i < 8; ++i)
        header += char(sum >> (8 * i) & 0xFF);
    return header;
}

TEST(Recovery, JournalsOfTheFirstFormatAreStillOfferedWhileTheFileIsUnchanged)
{
    TempFolder folder;
    const fs::path file = folder.write("a.txt", "die Zeile");
    const document::JournalBase before = baseOf(file);
    std::string bytes = firstFormatHeader(before);
    for (const JournalEdit &edit : edits)
        bytes += document::encodeJournalEdit(edit);
    const fs::path journal = folder.write("k.journal", bytes);
    const Recovery found = document::findRecovery(journal.string(), baseOf(file));
    EXPECT_EQ(found.kind, Recovery::Kind::Offer);
    EXPECT_EQ(found.edits, edits);

    folder.write("a.txt", "dxe Zeile");
    document::JournalBase changed = baseOf(file);
    changed.identity = before.identity; // only the checksum tells them apart
    EXPECT_EQ(document::findRecovery(journal.string(), changed).kind, Recovery::Kind::Unverified);
}

TEST(Recovery, InitialTextForeignAndEmptyJournals)
{
    TempFolder folder;
    const document::JournalBase initial{"", {}, 77};
    const fs::path journal = folder.write("ohne-datei.journal", journalBytes(initial, edits));
    EXPECT_EQ(document::findRecovery(journal.string(), initial).kind, Recovery::Kind::Offer);

    const fs::path foreign = folder.write("f.journal", "kein Journal");
    EXPECT_EQ(document::findRecovery(foreign.string(), initial).kind, Recovery::Kind::Nothing);
    EXPECT_TRUE(fs::exists(foreign)) << "not ours to delete";

    const fs::path empty = folder.write("e.journal", journalBytes(initial, {}));
    EXPECT_EQ(document::findRecovery(empty.string(), initial).kind, Recovery::Kind::Nothing);
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_EQ(document::findRecovery((folder.path() / "none").string(), initial).kind,
              Recovery::Kind::Nothing);
}

TEST(Recovery, EditsThatDoNotFitStopTheReplay)
{
    std::string text = "abc";
    const std::vector<JournalEdit> list = {
        {JournalEdit::Kind::Replace, 3, 0, {}, "d"},
        {JournalEdit::Kind::Each, 0, 0, {{0, 1}, {2, 3}}, "XYZ", {2, 1}},
        {JournalEdit::Kind::Replace, 2, 5, {}, "x"},
        {JournalEdit::Kind::Replace, 0, 0, {}, "never"}};
    EXPECT_EQ(document::applyJournalEdits(text, list), 2u);
    EXPECT_EQ(text, "XYbZd");
}

} // namespace

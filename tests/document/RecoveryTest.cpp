// Recovery with real files: a journal is offered only while its file is unchanged; otherwise it
// is set aside with the text it recovers written beside it.
#include "Recovery.h"
#include "FileChecksum.h"
#include "Journal.h"
#include "TempFolder.h"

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
    const Recovery found =
        document::findRecovery(journal.string(), current, [] { return std::string("die Zeile"); });
    EXPECT_EQ(found.kind, Recovery::Kind::Offer);
    EXPECT_EQ(found.edits, edits);
    EXPECT_TRUE(fs::exists(journal)) << "kept until the user decides";
}

TEST(Recovery, AChangedFileSetsTheJournalAsideWithItsText)
{
    struct Case
    {
        const char *name;
        std::string rewrite; // what another program writes over the file
        bool sameSize;
    };
    const Case cases[] = {{"other length", "ganz andere Zeile", false},
                          {"same length and time", "dxe Zeile", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.write("a.txt", "die Zeile");
        const document::JournalBase base = baseOf(file);
        const fs::path journal = folder.write("k.journal", journalBytes(base, edits));
        folder.write("a.txt", c.rewrite);
        if (c.sameSize)
            fs::last_write_time(file, fs::last_write_time(file)); // keeps size, may keep time
        document::JournalBase current = baseOf(file);
        if (c.sameSize)
            current.identity = base.identity; // only the checksum tells them apart
        const Recovery found =
            document::findRecovery(journal.string(), current, [&] { return c.rewrite; });
        ASSERT_EQ(found.kind, Recovery::Kind::SetAside);
        EXPECT_TRUE(found.failure.empty()) << found.failure;
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_EQ(TempFolder::read(found.asidePath),
                  (c.sameSize ? std::string("Die neue Zeile") : "Diezneue  andere Zeile") +
                      std::string("\r\n"));
        int kept = 0;
        for (const auto &entry : fs::directory_iterator(folder.path()))
            kept += entry.path().string().ends_with(".journal-alt");
        EXPECT_EQ(kept, 1);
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
    const Recovery found =
        document::findRecovery(journal.string(), baseOf(file), [] { return std::string("x"); });
    EXPECT_EQ(found.kind, Recovery::Kind::Offer);
    EXPECT_EQ(found.edits, edits);

    folder.write("a.txt", "dxe Zeile");
    document::JournalBase changed = baseOf(file);
    changed.identity = before.identity; // only the checksum tells them apart
    const Recovery aside =
        document::findRecovery(journal.string(), changed, [] { return std::string("dxe Zeile"); });
    EXPECT_EQ(aside.kind, Recovery::Kind::SetAside);
}

TEST(Recovery, InitialTextForeignAndEmptyJournals)
{
    TempFolder folder;
    const document::JournalBase initial{"", {}, 77};
    const fs::path journal = folder.write("ohne-datei.journal", journalBytes(initial, edits));
    EXPECT_EQ(
        document::findRecovery(journal.string(), initial, [] { return std::string("x"); }).kind,
        Recovery::Kind::Offer);

    const fs::path foreign = folder.write("f.journal", "kein Journal");
    EXPECT_EQ(
        document::findRecovery(foreign.string(), initial, [] { return std::string("x"); }).kind,
        Recovery::Kind::Nothing);
    EXPECT_TRUE(fs::exists(foreign)) << "not ours to delete";

    const fs::path empty = folder.write("e.journal", journalBytes(initial, {}));
    EXPECT_EQ(document::findRecovery(empty.string(), initial, [] { return std::string("x"); }).kind,
              Recovery::Kind::Nothing);
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_EQ(document::findRecovery((folder.path() / "none").string(), initial,
                                     [] { return std::string("x"); })
                  .kind,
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

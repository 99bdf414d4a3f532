// The journal writer with real files: what it writes reads back, discard removes it, and a
// folder it cannot write to is reported once and then left alone.
#include "JournalWriter.h"
#include "FileChecksum.h"
#include "Recovery.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using document::JournalEdit;

JournalEdit typed(std::int64_t pos, std::string bytes)
{
    return JournalEdit{JournalEdit::Kind::Replace, pos, 0, {}, std::move(bytes)};
}

TEST(JournalWriter, WritesTheBaseAndEditsAndDiscardRemovesThem)
{
    TempFolder folder;
    const fs::path file = folder.write("Notiz.txt", "Hallo Welt\n");
    const fs::path journal = folder.path() / "state" / "lumevara" / "x.journal";
    int failures = 0;
    document::JournalWriter writer([&](const std::string &) { ++failures; });
    document::JournalBase base;
    base.path = file.string();
    base.identity = *document::fileIdentity(base.path);
    writer.begin(journal.string(), base, true);
    writer.flush();
    EXPECT_FALSE(fs::exists(journal)) << "no edit, no journal";

    const JournalEdit ranges{JournalEdit::Kind::Ranges, 0, 0, {{0, 1}, {6, 7}}, "ß"};
    writer.append(typed(5, ","));
    writer.append(ranges);
    writer.flush();
    auto contents = document::readJournal(TempFolder::read(journal));
    ASSERT_TRUE(contents);
    base.checksum = *document::fileChecksum(base.path);
    EXPECT_EQ(contents->base, base);
    EXPECT_EQ(contents->edits, (std::vector<JournalEdit>{typed(5, ","), ranges}));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(journal.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(journal.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    writer.discard();
    writer.flush();
    EXPECT_FALSE(fs::exists(journal));
    writer.append(typed(0, "neu"));
    writer.flush();
    contents = document::readJournal(TempFolder::read(journal));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->edits, std::vector<JournalEdit>{typed(0, "neu")}) << "starts afresh";

    writer.begin("", {}, false);
    writer.append(typed(0, "nirgends"));
    writer.flush();
    EXPECT_EQ(document::readJournal(TempFolder::read(journal))->edits.size(), 1u);
    EXPECT_EQ(failures, 0);
}

// Large records go to the writer in buffers of their own; the journal keeps the edits' order.
TEST(JournalWriter, LargeRecordsKeepTheirPlaceAmongSmallOnes)
{
    TempFolder folder;
    const fs::path journal = folder.path() / "x.journal";
    document::JournalWriter writer(nullptr);
    writer.begin(journal.string(), {}, false);
    JournalEdit ranges{JournalEdit::Kind::Ranges, 0, 0, {}, "y"};
    for (std::int64_t i = 0; i < 100'000; ++i)
        ranges.ranges.emplace_back(2 * i, 2 * i + 1);
    const std::vector<JournalEdit> edits{typed(0, "a"), typed(1, std::string(2 << 20, 'b')),
                                         typed(2, "c"), ranges, typed(3, "d")};
    for (const JournalEdit &edit : edits)
        writer.append(edit);
    writer.flush();
    const auto contents = document::readJournal(TempFolder::read(journal));
    ASSERT_TRUE(contents);
    EXPECT_FALSE(contents->damaged);
    EXPECT_TRUE(contents->edits == edits);
}

// Keys typed on at the end of an insertion join its record while the writer has not taken it:
// the journal replays to the same text with fewer records, and nothing joins across a discard.
TEST(JournalWriter, TypingOnJoinsTheLastRecordAndReplaysTheSame)
{
    TempFolder folder;
    const fs::path journal = folder.path() / "x.journal";
    document::JournalWriter writer(nullptr);
    writer.begin(journal.string(), {}, false);
    const auto replace = [](std::int64_t pos, std::int64_t removed, std::string bytes) {
        return JournalEdit{JournalEdit::Kind::Replace, pos, removed, {}, std::move(bytes)};
    };
    std::vector<JournalEdit> edits{replace(3, 2, "H"), typed(4, "a"),     typed(5, "llo"),
                                   typed(0, ">"),      replace(2, 1, ""), typed(2, "x"),
                                   typed(2, "y")};
    for (int i = 0; i < 5000; ++i) // more than one record may hold
        edits.push_back(typed(10 + i, std::string(1, char('a' + i % 26))));
    for (const JournalEdit &edit : edits)
        writer.append(edit);
    writer.flush();
    auto contents = document::readJournal(TempFolder::read(journal));
    ASSERT_TRUE(contents);
    ASSERT_GE(contents->edits.size(), 5u);
    EXPECT_EQ(std::vector<JournalEdit>(contents->edits.begin(), contents->edits.begin() + 4),
              (std::vector<JournalEdit>{replace(3, 2, "Hallo"), typed(0, ">"), replace(2, 1, "x"),
                                        typed(2, "y")}));
    EXPECT_LE(contents->edits.size(), 4u + 5000 / 256 + 2) << "a record per run handed over";
    std::string replayed = "0123456789abcdef", expected = replayed;
    ASSERT_EQ(document::applyJournalEdits(expected, edits), edits.size());
    ASSERT_EQ(document::applyJournalEdits(replayed, contents->edits), contents->edits.size());
    EXPECT_EQ(replayed, expected);

    writer.append(typed(0, "a"));
    writer.discard();
    writer.append(typed(1, "b"));
    writer.flush();
    contents = document::readJournal(TempFolder::read(journal));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->edits, std::vector<JournalEdit>{typed(1, "b")});
}

// Deleting at the end of the last record joins it too: Backspace over typed text and on into the
// text before it, Delete after it; each run replays to the same text as its edits.
TEST(JournalWriter, DeletingAtTheEndOfTheLastRecordJoinsIt)
{
    const auto replace = [](std::int64_t pos, std::int64_t removed, std::string bytes) {
        return JournalEdit{JournalEdit::Kind::Replace, pos, removed, {}, std::move(bytes)};
    };
    const auto erase = [&](std::int64_t pos, std::int64_t removed) {
        return replace(pos, removed, "");
    };
    const struct
    {
        const char *name;
        std::vector<JournalEdit> edits, records;
    } cases[] = {
        {"backspace through typing",
         {typed(5, "abc"), erase(7, 1), erase(6, 1), erase(5, 1), erase(4, 1), erase(3, 1)},
         {erase(3, 2)}},
        {"delete after typing", {typed(5, "ab"), erase(7, 1), erase(7, 2)}, {replace(5, 3, "ab")}},
        {"backspace run", {erase(9, 1), erase(8, 1), erase(6, 2)}, {erase(6, 4)}},
        {"delete run", {erase(4, 1), erase(4, 1), erase(4, 3)}, {erase(4, 5)}},
        {"a typo fixed", {typed(5, "ab"), erase(6, 1), typed(6, "c")}, {typed(5, "ac")}},
        {"inside the typing", {typed(5, "ab"), erase(5, 1)}, {typed(5, "ab"), erase(5, 1)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path journal = folder.path() / "x.journal";
        document::JournalWriter writer(nullptr);
        writer.begin(journal.string(), {}, false);
        for (const JournalEdit &edit : c.edits)
            writer.append(edit);
        writer.flush();
        const auto contents = document::readJournal(TempFolder::read(journal));
        ASSERT_TRUE(contents);
        EXPECT_EQ(contents->edits, c.records);
        std::string replayed = "0123456789abcdef", expected = replayed;
        ASSERT_EQ(document::applyJournalEdits(expected, c.edits), c.edits.size());
        document::applyJournalEdits(replayed, contents->edits);
        EXPECT_EQ(replayed, expected);
    }
}

TEST(JournalWriter, AJournalThatCannotBeWrittenIsReportedOnceAndEditsGoOn)
{
    TempFolder folder;
    const fs::path notAFolder = folder.write("state", "a file where the folder should be");
    struct Case
    {
        const char *name;
        std::string path;
    };
    // A folder that cannot be made (also for root), and a disk that fills up after the header
    // (a file size limit stands in for it: writes past it fail as on a full disk).
    const Case cases[] = {{"no folder", (notAFolder / "lumevara" / "x.journal").string()},
                          {"disk full", (folder.path() / "x.journal").string()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const bool limit = c.name == std::string("disk full");
        if (limit) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            small.rlim_cur = 200;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        std::atomic<int> failures = 0;
        std::string message;
        document::JournalWriter writer([&](const std::string &text) {
            ++failures;
            message = text;
        });
        writer.begin(c.path, {}, false);
        for (int i = 0; i < 50; ++i) // records of their own: each goes before the last one
            writer.append(typed(0, "a"));
        writer.flush();
        EXPECT_EQ(failures, 1);
        EXPECT_TRUE(writer.failed());
        EXPECT_NE(message.find("nicht zur Wiederherstellung"), std::string::npos) << message;
        writer.append(typed(0, "b"));
        writer.discard();
        writer.flush();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(fs::exists(c.path)) << "no journal cut short is left";
        EXPECT_FALSE(fs::exists(c.path + ".new"));
    }
}

// After a failure nothing is written until the journal begins again (a retry of the same
// document, or a new one). A retry that fails too says nothing new; one that works says that
// the edits are journaled again; a new document that cannot be journaled is told again.
TEST(JournalWriter, AFailedJournalIsTriedAgainAndToldWhenItIsBack)
{
    TempFolder folder;
    const fs::path blocked = folder.write("state", "a file where the folder should be");
    const std::string bad = (blocked / "lumevara" / "x.journal").string();
    const std::string good = (folder.path() / "x.journal").string();
    std::vector<std::string> told;
    document::JournalWriter writer([&](const std::string &text) { told.push_back(text); });
    const auto attempt = [&](const std::string &path, bool newDocument, const char *bytes) {
        writer.begin(path, {}, false, nullptr, newDocument);
        writer.append(typed(0, bytes));
        writer.flush();
    };
    attempt(bad, true, "a");
    ASSERT_EQ(told.size(), 1u);
    attempt(bad, false, "b");
    EXPECT_EQ(told.size(), 1u) << "a retry that fails says nothing new";
    attempt(good, false, "c");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told.back().find("wieder"), std::string::npos) << told.back();
    EXPECT_FALSE(writer.failed());
    EXPECT_TRUE(fs::exists(good));
    attempt(bad, true, "d");
    EXPECT_EQ(told.size(), 3u) << "a new document that cannot be journaled is told again";
}

// The file a journal's checksum is read from became a FIFO: it is not read, and neither the
// writer nor its end waits for a writer on the other side.
TEST(JournalWriter, AFifoInPlaceOfTheFileHoldsNothingUp)
{
    TempFolder folder;
    const fs::path fifo = folder.path() / "rohr.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    document::JournalBase base;
    base.path = fifo.string();
    {
        document::JournalWriter writer(nullptr);
        writer.begin((folder.path() / "x.journal").string(), base, true);
        writer.append(typed(0, "a"));
        writer.flush();
    }
    EXPECT_FALSE(document::fileChecksum(fifo.string()).has_value());
}

} // namespace

// Journal locks with real files and a second process: a journal another instance holds is
// neither offered nor written over, and one whose instance was killed is offered, newest first.
#include "JournalLock.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using document::claimFreeJournal;
using document::claimOrphanJournals;
using document::JournalLock;

std::vector<std::string> pathsOf(const std::vector<document::OrphanJournal> &orphans)
{
    std::vector<std::string> paths;
    for (const auto &orphan : orphans)
        paths.push_back(orphan.path);
    return paths;
}

TEST(JournalLock, InstancesTakeNamesOfTheirOwnAndOnlyOrphansAreOffered)
{
    TempFolder temp;
    const std::string folder = (temp.path() / "lumevara").string();
    const std::string first = folder + "/k.journal", second = folder + "/k-2.journal";
    JournalLock a, b;
    ASSERT_EQ(claimFreeJournal(folder, "k", a), JournalLock::Claim::Taken);
    ASSERT_EQ(claimFreeJournal(folder, "k", b), JournalLock::Claim::Taken);
    EXPECT_EQ(a.journalPath(), first);
    EXPECT_EQ(b.journalPath(), second) << "the first name is held";
    JournalLock again;
    EXPECT_EQ(again.claim(first), JournalLock::Claim::Held) << "held within the process too";

    temp.write("lumevara/k.journal", "eins");
    temp.write("lumevara/k-2.journal", "zwei");
    // Names of other keys, journals set aside and unfinished ones are not this key's.
    for (const char *name : {"kk.journal", "k-x.journal", "k-2.journal-alt", "k.journal.new"})
        temp.write(std::string("lumevara/") + name, "fremd");
    fs::last_write_time(first, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_TRUE(claimOrphanJournals(folder, "k").empty()) << "both instances live";

    a = JournalLock();
    EXPECT_FALSE(fs::exists(first + ".lock")) << "letting go removes the lock file";
    auto orphans = claimOrphanJournals(folder, "k");
    EXPECT_EQ(pathsOf(orphans), std::vector<std::string>{first});
    EXPECT_TRUE(claimOrphanJournals(folder, "k").empty()) << "claimed by the first look";
    orphans.clear();
    b = JournalLock();
    EXPECT_EQ(pathsOf(claimOrphanJournals(folder, "k")), (std::vector<std::string>{second, first}))
        << "newest first";

    // A new instance writes over neither of them.
    JournalLock c;
    ASSERT_EQ(claimFreeJournal(folder, "k", c), JournalLock::Claim::Taken);
    EXPECT_EQ(c.journalPath(), folder + "/k-3.journal");
    EXPECT_EQ(TempFolder::read(first), "eins");
    EXPECT_EQ(TempFolder::read(second), "zwei");

    const fs::path blocked = temp.write("datei", "");
    EXPECT_EQ(claimFreeJournal(blocked.string() + "/lumevara", "k", c), JournalLock::Claim::Failed);
    EXPECT_FALSE(c.held());
}

// The lock is the kernel's: held while the other process lives, free the moment it is killed.
TEST(JournalLock, AJournalOfAKilledProcessIsFreeAndOneOfALiveProcessIsNot)
{
    TempFolder temp;
    const std::string folder = (temp.path() / "lumevara").string();
    const std::string journal = folder + "/k.journal";
    fs::create_directories(folder);
    temp.write("lumevara/k.journal", "eins");
    const std::string lockFile = journal + ".lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
        [[maybe_unused]] const auto written = ::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, '1');

    EXPECT_TRUE(claimOrphanJournals(folder, "k").empty());
    JournalLock lock;
    ASSERT_EQ(claimFreeJournal(folder, "k", lock), JournalLock::Claim::Taken);
    EXPECT_EQ(lock.journalPath(), folder + "/k-2.journal");

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(pathsOf(claimOrphanJournals(folder, "k")), std::vector<std::string>{journal});
}

// What killed instances left (lock files, journals cut short before they were put in place,
// base copies of journals that are gone) goes at the next open of the file; journals and their
// base copies, a live instance's files and other keys' stay.
TEST(JournalLock, DebrisOfKilledInstancesIsRemoved)
{
    TempFolder temp;
    const std::string folder = temp.path().string();
    for (const char *name :
         {"k.journal", "k.journal.new", "k.journal.base", "k-2.journal.lock", "k-2.journal.base",
          "k-3.journal.new", "k-3.journal.lock", "other.journal.new", "k-4.journal.new"})
        temp.write(name, "x");
    JournalLock live;
    ASSERT_EQ(live.claim(folder + "/k-4.journal"), JournalLock::Claim::Taken);
    document::removeJournalDebris(folder, "k");
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(temp.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"k-4.journal.lock", "k-4.journal.new", "k.journal",
                                              "k.journal.base", "other.journal.new"}));
    document::removeJournalDebris(folder, {}); // every key's
    EXPECT_FALSE(fs::exists(temp / "other.journal.new"));
    EXPECT_TRUE(fs::exists(temp / "k-4.journal.new"));
}

} // namespace

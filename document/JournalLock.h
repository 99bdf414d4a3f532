// A journal's claim by one running instance: an exclusive flock on "<journal>.lock". The kernel
// lets it go when the process ends however it ends, so a journal whose lock can be taken was
// left by an instance that is gone; one whose lock is held belongs to a live one.
#pragma once

#include <string>
#include <vector>

namespace document {

class JournalLock
{
public:
    enum class Claim
    {
        Taken, // this lock now holds the journal
        Held,  // another claim holds it, in this process or another
        Failed // no lock file could be made (the folder cannot be written)
    };

    JournalLock() = default;
    ~JournalLock(); // lets the claim go
    JournalLock(JournalLock &&other) noexcept;
    JournalLock &operator=(JournalLock &&other) noexcept;

    // Claims the journal at `journalPath`, creating its folders (mode 0700) when missing.
    Claim claim(const std::string &journalPath);
    bool held() const { return m_fd >= 0; }
    const std::string &journalPath() const { return m_journalPath; }

private:
    void release();

    int m_fd = -1;
    std::string m_journalPath;
};

// Creates the folders of `path`'s parent that are missing, private to the user; 0 or errno.
int makeParentFolders(const std::string &path);

// The journal names of `key` in `folder`: "<key>.journal" for the first, then "<key>-2.journal",
// "<key>-3.journal" ... for instances that have the same file open at the same time.
std::string journalSlotPath(const std::string &folder, const std::string &key, int slot);

// The journals of `key` in `folder` that no live instance holds, newest first, each claimed by
// the lock beside it.
struct OrphanJournal
{
    std::string path;
    JournalLock lock;
};
std::vector<OrphanJournal> claimOrphanJournals(const std::string &folder, const std::string &key);

// Removes what killed instances left for `key` in `folder` and no live instance holds: the
// lock files and base copies of journals that are gone, and the new journals a kill cut short
// before they were put in place ("<journal>.new"). Journals themselves stay. An empty key: of
// every key.
void removeJournalDebris(const std::string &folder, const std::string &key);

// Claims the first journal name of `key` that nobody holds and no journal stands at. Failed: the
// folder cannot be written (the first name is then the one to fail on); Held: every name is
// taken. The lock is empty unless Taken.
JournalLock::Claim claimFreeJournal(const std::string &folder, const std::string &key,
                                    JournalLock &lock);

} // namespace document

// Writes a journal of edits from a thread of its own: the caller only appends each edit's record
// to a queue of bytes, the thread writes it and syncs the file, so that typing never waits for
// the disk. Typed text is first staged on the caller's side, without a lock, and handed to the
// thread every few hundred keys or when the caller publishes it.
#pragma once

#include "Journal.h"
#include "JournalLock.h"
#include "JournalRecordBuffer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace document {

class JournalWriter
{
public:
    // Told on the writer's thread when a journal cannot be written (once, until a journal is
    // written again or a new document begins), and when one is written again after that. The
    // text says in German what happened. After a failure nothing is written until the next
    // begin().
    using FailureHandler = std::function<void(const std::string &message)>;

    explicit JournalWriter(FailureHandler onFailure);
    ~JournalWriter(); // writes and syncs what is queued, then stops
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;
    // Every call below comes from one thread, the caller's (the editor's).

    // Later edits go to the journal file `path` on `base` (created, or emptied, at the first
    // edit; its folder is created with mode 0700). Once the journal is there, a copy of the
    // base file is made beside it (journalBaseCopyPath), so that its edits can be rebuilt after
    // the file changed: shared by the file system where it can, else up to 32 MiB. With
    // `checksumOfFile` the base's checksum is taken from the bytes of the file base.path names, on
    // the writer's thread, right away. An empty path journals nothing. The journal written before
    // stays where it is. `lock`, the claim on `path`, is kept until the next begin() has been
    // carried out, so that a journal being discarded is gone before anyone else may take its name.
    // A failure is told again from here on only when `newDocument` is set.
    void begin(std::string path, JournalBase base, bool checksumOfFile,
               std::shared_ptr<const JournalLock> lock = nullptr, bool newDocument = true);
    // The journal written so far is deleted (its edits were saved or discarded); later edits
    // start it again on the same base unless begin() gives a new one.
    void discard();
    void append(const JournalEdit &edit);
    // The bytes may come in two pieces, one after the other. A small replace is staged: it
    // reaches the writer with the next publish() (or any other call here, or the next few
    // hundred staged ones).
    void appendReplace(std::int64_t pos, std::int64_t removed, std::string_view bytes,
                       std::string_view more = {});
    bool staged() const { return !m_staged.empty(); }
    // Hands the staged edits to the writer; the caller does so within a moment of staging
    // them (the window: 100 ms), so that the disk holds them within a second.
    void publish();
    // Each of `ranges` (with `begin` and `end`) became `bytes`.
    template <class Ranges> void appendRanges(const Ranges &ranges, std::string_view bytes);
    // A record of `size` bytes that `write(at)` puts at `at`, its checksum left open.
    template <class Write> void appendRecord(std::size_t size, const Write &write);
    // A large record made from bytes that stay where they are only until the caller changes
    // them: `write(at)` is called once, on the writer's thread as soon as it can, or on the
    // caller's in settle(), whichever comes first, and puts the record's `size` bytes at `at`.
    void appendBorrowed(std::size_t size, std::function<void(char *at)> write);
    // Returns once the bytes of every borrowed record have been copied (at once when they
    // have; else it copies what the writer has not begun and waits for what it has): the
    // caller may then change them.
    void settle();
    // Waits until everything queued is written and synced (tests, the end of the program).
    void flush();
    bool failed() const;
    // The same without the lock, for a check at every edit.
    bool failedLately() const { return m_failed.load(std::memory_order_relaxed); }

private:
    // A borrowed record: its bytes, copied by whichever thread comes first.
    struct Borrowed
    {
        std::size_t size = 0;
        std::function<void(char *)> write;
        JournalRecordBuffer record;
        std::atomic<int> state = 0; // 0: not copied, 1: being copied, 2: copied
        void copy();
    };

    // A begin(), a discard() or a large record, carried out after the records queued before it
    // (`at` bytes).
    struct Command
    {
        enum class Kind
        {
            Begin,
            Discard,
            Record
        };
        Kind kind = Kind::Begin;
        std::size_t at = 0;
        JournalRecordBuffer record; // Record: its bytes, the checksum left open
        std::string path;
        JournalBase base;
        bool checksumOfFile = false;
        std::shared_ptr<const JournalLock> lock;
        std::shared_ptr<Borrowed> borrowed = {}; // Record: its bytes are still the caller's
        bool newDocument = false;                // Begin
    };

    void queued(std::size_t sizeBefore, std::uint64_t edits = 1); // the caller's, under the lock
    void closeOpenRecord();
    void queueLarge(JournalRecordBuffer record);
    void run();
    void execute(Command &command);
    void writeRecords(std::string_view records);
    void fail(int error);
    void closeFile(bool keep = true); // keep: synced and in place; else deleted unsynced
    void copyBase();
    std::string newName() const;
    bool putInPlace();

    FailureHandler m_onFailure;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    // Records and commands queued, and the batch being written. The two buffers take turns, so
    // that queuing an edit allocates nothing once they have grown to a batch's size.
    std::string m_queue;
    std::vector<Command> m_commands;
    std::string m_batch;                  // the writer's thread's
    std::vector<Command> m_batchCommands; // the writer's thread's
    std::uint64_t m_queued = 0;           // edits and commands queued so far
    std::uint64_t m_done = 0;
    bool m_stop = false;
    std::atomic<bool> m_stopping = false; // m_stop, read without the lock
    std::atomic<bool> m_failed = false;   // also read without the lock
    bool m_writerIdle = false;            // waiting for a first record; the next one wakes it
    int m_flushWanted = 0;                // callers of flush() waiting
    bool m_borrowWaiting = false;         // a borrowed record waits: no gathering time
    std::vector<std::shared_ptr<Borrowed>> m_borrowed; // the caller's, not yet settled

    // The caller's: small replaces not yet handed to the writer, and the last of them while
    // typing or deleting may still go on at its end (where it starts in m_staged, its position,
    // removed and inserted bytes). That one is open: its bytes end m_staged, its fields are
    // not written yet and its checksum is not there yet.
    static constexpr std::size_t NoOpenRecord = std::size_t(-1);
    std::string m_staged;
    std::uint64_t m_stagedEdits = 0;
    std::size_t m_openRecord = NoOpenRecord;
    std::int64_t m_openPos = 0;
    std::int64_t m_openRemoved = 0;
    std::size_t m_openInserted = 0;

    // Owned by the writer's thread.
    std::string m_path;
    JournalBase m_base;
    std::shared_ptr<const JournalLock> m_lock;
    int m_fd = -1;
    bool m_unsynced = false;
    bool m_renamePending = false; // the journal is still under newName()
    bool m_toldFailure = false;   // since the last journal written, or the last new document
    bool m_copyBase = false;      // the base file's copy is still to be made

    std::thread m_thread; // last: started when everything above exists
};

// A record of this size or more gets a buffer of its own, made outside the lock: appended to
// the queue it could make the queue copy everything it holds to grow.
inline constexpr std::size_t LargeJournalRecord = std::size_t(1) << 20;

template <class Ranges>
void JournalWriter::appendRanges(const Ranges &ranges, std::string_view bytes)
{
    appendRecord(journalRangesSize(ranges, bytes),
                 [&](char *at) { writeJournalRanges(at, ranges, bytes); });
}

template <class Write> void JournalWriter::appendRecord(std::size_t size, const Write &write)
{
    publish();
    if (size >= LargeJournalRecord) {
        JournalRecordBuffer record(size);
        if (record.data() != nullptr)
            write(record.data());
        return queueLarge(std::move(record));
    }
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return;
    const std::size_t before = m_queue.size();
    m_queue.resize(before + size);
    write(m_queue.data() + before);
    queued(before);
}

} // namespace document

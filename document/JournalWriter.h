// Writes a journal of edits from a thread of its own: the caller only queues each edit, the
// thread appends it and syncs the file, so that typing never waits for the disk.
#pragma once

#include "Journal.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace document {

class JournalWriter
{
public:
    // Told once, on the writer's thread, when a journal cannot be written; no journal is
    // written after that. The text says in German what failed.
    using FailureHandler = std::function<void(const std::string &message)>;

    explicit JournalWriter(FailureHandler onFailure);
    ~JournalWriter(); // writes and syncs what is queued, then stops
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;

    // Later edits go to the journal file `path` on `base` (created, or emptied, at the first
    // edit; its folder is created with mode 0700). With `checksumOfFile` the base's checksum is
    // taken from the bytes of the file base.path names, on the writer's thread, right away. An
    // empty path journals nothing. The journal written before stays where it is.
    void begin(std::string path, JournalBase base, bool checksumOfFile);
    // The journal written so far is deleted (its edits were saved or discarded); later edits
    // start it again on the same base unless begin() gives a new one.
    void discard();
    void append(JournalEdit edit);
    // Waits until everything queued is written and synced (tests, the end of the program).
    void flush();
    bool failed() const;

private:
    struct Begin
    {
        std::string path;
        JournalBase base;
        bool checksumOfFile;
    };
    struct Discard
    {
    };
    using Command = std::variant<Begin, Discard, JournalEdit>;

    void run();
    void execute(Command &command);
    void write(const std::string &bytes); // to the batch's bytes
    bool writePending();
    void fail(int error);
    void closeFile();
    std::string newName() const;
    bool putInPlace();

    FailureHandler m_onFailure;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    // Two vectors take turns as the queue and the batch being written, so that after the first
    // few edits queuing one allocates nothing.
    std::vector<Command> m_queue;
    std::vector<Command> m_batch; // the writer's thread's
    std::uint64_t m_queued = 0;
    std::uint64_t m_done = 0;
    bool m_stop = false;
    bool m_failed = false;
    bool m_writerWaiting = false; // for the queue to fill
    int m_flushWanted = 0;        // callers of flush() waiting

    // Owned by the writer's thread.
    std::string m_path;
    JournalBase m_base;
    int m_fd = -1;
    bool m_unsynced = false;
    bool m_renamePending = false; // the journal is still under newName()
    std::string m_pending;        // the batch's bytes, written at its end in one call

    std::thread m_thread; // last: started when everything above exists
};

} // namespace document

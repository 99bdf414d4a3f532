// The journal writer's thread: takes the queue in batches, appends, then syncs once per batch.
#include "JournalWriter.h"

#include "FileChecksum.h"
#include "PosixIo.h"
#include "StateFolder.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace document {

namespace {

constexpr std::chrono::milliseconds GatherTime{200};
// Typing goes into one record up to this many bytes; a new record starts after that.
constexpr std::size_t MaxExtendedBytes = 4096;
// Staged edits go to the writer after this many, whether or not the caller publishes them.
constexpr std::uint64_t PublishEvery = 256;
// A burst of edits (a held key, a script of replaces) is written in batches of about this
// size rather than waiting for the gather time, so that the buffers stay small.
constexpr std::size_t EarlyBatchBytes = std::size_t(1) << 20;
// Room kept while the writer waits for edits; a burst or a replace-all's ranges may take far
// more, which is kept only as long as edits keep coming.
constexpr std::size_t MaxKeptBytes = std::size_t(4) << 20;

// A copy of the journal's base file is made only up to this size, unless the file system
// shares the bytes (a reflink costs nothing whatever the size): beyond it the copy would cost
// the disk as much again as the file and the writer seconds before the next sync.
constexpr long long MaxBaseCopy = 32ll << 20;

// Journals are regular files; whatever else stands at the name is not ours to remove. The copy
// of their base goes with them.
void removeJournal(const std::string &path)
{
    for (const std::string &name : {path, journalBaseCopyPath(path)}) {
        struct stat info
        {
        };
        if (!path.empty() && ::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(name.c_str());
    }
}

std::string parentOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

JournalWriter::JournalWriter(FailureHandler onFailure)
    : m_onFailure(std::move(onFailure)), m_thread([this] { run(); })
{
}

JournalWriter::~JournalWriter()
{
    settle();
    publish();
    m_stopping = true; // a checksum being read stops: closing never waits for a file
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    closeFile();
}

void JournalWriter::begin(std::string path, JournalBase base, bool checksumOfFile,
                          std::shared_ptr<const JournalLock> journalLock, bool newDocument)
{
    publish();
    std::lock_guard lock(m_mutex);
    // Edits from here on go to the new journal, whatever became of the one before.
    m_failed = false;
    m_commands.push_back({Command::Kind::Begin,
                          m_queue.size(),
                          {},
                          std::move(path),
                          std::move(base),
                          checksumOfFile,
                          std::move(journalLock),
                          {},
                          newDocument});
    ++m_queued;
    m_wake.notify_one();
}

void JournalWriter::discard()
{
    publish();
    std::lock_guard lock(m_mutex);
    m_commands.push_back({Command::Kind::Discard, m_queue.size(), {}, {}, {}, false, nullptr});
    ++m_queued;
    m_wake.notify_one();
}

void JournalWriter::append(const JournalEdit &edit)
{
    if (edit.kind == JournalEdit::Kind::Replace)
        return appendReplace(edit.pos, edit.removed, edit.bytes);
    if (edit.kind == JournalEdit::Kind::Each) {
        const std::string record = encodeJournalEdit(edit);
        return appendRecord(record.size(),
                            [&](char *at) { std::memcpy(at, record.data(), record.size()); });
    }
    struct Range
    {
        std::int64_t begin, end;
    };
    std::vector<Range> ranges;
    for (const auto &[begin, end] : edit.ranges)
        ranges.push_back({begin, end});
    appendRanges(ranges, edit.bytes);
}

void JournalWriter::appendReplace(std::int64_t pos, std::int64_t removed, std::string_view bytes,
                                  std::string_view more)
{
    if (const std::size_t size = journalReplaceSize(bytes.size() + more.size());
        size >= LargeJournalRecord || !more.empty())
        return appendRecord(size,
                            [&](char *at) { writeJournalReplace(at, pos, removed, bytes, more); });
    if (m_failed.load(std::memory_order_relaxed))
        return;
    // Typing and deleting at the end of the last record join it, as they would replay: a
    // record per run of keys instead of fifty bytes per key, and no lock. Its fields are
    // written when it closes; a key only appends its bytes.
    const bool open = m_openRecord != NoOpenRecord;
    const std::int64_t openEnd = m_openPos + std::int64_t(m_openInserted);
    if (open && removed == 0 && pos == openEnd &&
        m_openInserted + bytes.size() <= MaxExtendedBytes) {
        m_staged.append(bytes);
        m_openInserted += bytes.size();
    } else if (open && bytes.empty() && (pos == openEnd || pos + removed == openEnd)) {
        if (pos == openEnd) { // Delete: the bytes after the inserted ones
            m_openRemoved += removed;
        } else if (pos >= m_openPos) { // Backspace over inserted bytes
            m_openInserted = std::size_t(pos - m_openPos);
        } else { // Backspace over all of them and the bytes before
            m_openRemoved += m_openPos - pos;
            m_openPos = pos;
            m_openInserted = 0;
        }
        m_staged.resize(m_openRecord + journalReplaceSize(m_openInserted) -
                        journal_detail::RecordTail);
    } else {
        closeOpenRecord();
        m_openRecord = m_staged.size();
        m_openPos = pos;
        m_openRemoved = removed;
        m_openInserted = bytes.size();
        appendJournalReplace(m_staged, pos, removed, bytes);
        m_staged.resize(m_staged.size() - journal_detail::RecordTail);
    }
    if (++m_stagedEdits >= PublishEvery || m_staged.size() >= EarlyBatchBytes)
        publish();
}

void JournalWriter::appendBorrowed(std::size_t size, std::function<void(char *)> write)
{
    publish();
    auto borrowed = std::make_shared<Borrowed>();
    borrowed->size = size;
    borrowed->write = std::move(write);
    {
        std::lock_guard lock(m_mutex);
        if (m_failed)
            return;
        m_commands.push_back(
            {Command::Kind::Record, m_queue.size(), {}, {}, {}, false, nullptr, borrowed});
        m_borrowWaiting = true;
        queued(m_queue.size());
    }
    m_borrowed.push_back(std::move(borrowed));
    m_wake.notify_one();
}

void JournalWriter::settle()
{
    for (const std::shared_ptr<Borrowed> &borrowed : m_borrowed)
        borrowed->copy();
    m_borrowed.clear();
}

void JournalWriter::Borrowed::copy()
{
    int expected = 0;
    if (!state.compare_exchange_strong(expected, 1)) {
        for (int now = state.load(); now != 2; now = state.load())
            state.wait(now);
        return;
    }
    record = JournalRecordBuffer(size);
    if (record.data() != nullptr)
        write(record.data());
    write = nullptr;
    state.store(2);
    state.notify_all();
}

void JournalWriter::closeOpenRecord()
{
    if (m_openRecord == NoOpenRecord)
        return;
    closeJournalReplace(m_staged, m_openRecord, m_openPos, m_openRemoved, m_openInserted);
    m_openRecord = NoOpenRecord;
}

void JournalWriter::publish()
{
    if (m_staged.empty())
        return;
    closeOpenRecord();
    {
        std::lock_guard lock(m_mutex);
        if (!m_failed) {
            const std::size_t before = m_queue.size();
            m_queue.append(m_staged);
            queued(before, m_stagedEdits);
        }
    }
    m_staged.clear();
    m_stagedEdits = 0;
}

void JournalWriter::queueLarge(JournalRecordBuffer record)
{
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return;
    m_commands.push_back(
        {Command::Kind::Record, m_queue.size(), std::move(record), {}, {}, false, nullptr});
    queued(m_queue.size());
}

void JournalWriter::queued(std::size_t sizeBefore, std::uint64_t edits)
{
    m_queued += edits;
    // Only a writer waiting for its first record is woken: a wake is a system call, and a
    // writer that is gathering takes this record with its batch anyway.
    if (m_writerIdle) {
        m_writerIdle = false;
        m_wake.notify_one();
    } else if (sizeBefore < EarlyBatchBytes && m_queue.size() >= EarlyBatchBytes) {
        m_wake.notify_one();
    }
}

void JournalWriter::flush()
{
    publish();
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_queued;
    ++m_flushWanted;
    m_wake.notify_one();
    m_idle.wait(lock, [&] { return m_done >= target; });
    --m_flushWanted;
}

bool JournalWriter::failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

void JournalWriter::run()
{
    std::unique_lock lock(m_mutex);
    std::uint64_t taken = 0;
    for (;;) {
        if (m_queued == taken && !m_stop) {
            // Nothing to do: the room a burst took goes back. Freeing it after every batch would
            // make the editor's thread fault in fresh pages for each large edit of a series.
            std::string spare;
            if (m_queue.capacity() > MaxKeptBytes)
                spare.swap(m_queue);
            lock.unlock();
            spare = std::string();
            if (m_batch.capacity() > MaxKeptBytes)
                std::string().swap(m_batch);
            lock.lock();
        }
        m_writerIdle = true;
        m_wake.wait(lock, [&] { return m_stop || m_queued > taken; });
        m_writerIdle = false;
        if (m_queued == taken && m_stop)
            return;
        // Typing comes a key at a time: gathering them for a moment makes one write and one
        // sync of many, still well within a second of the first.
        m_wake.wait_for(lock, GatherTime, [&] {
            return m_stop || m_flushWanted > 0 || m_borrowWaiting ||
                   m_queue.size() >= EarlyBatchBytes;
        });
        m_batch.swap(m_queue);
        m_batchCommands.swap(m_commands);
        m_borrowWaiting = false;
        const std::uint64_t count = m_queued - taken;
        taken = m_queued;
        lock.unlock();

        // Bytes still the editor's are copied first: its next edit waits for them.
        for (Command &command : m_batchCommands)
            if (command.borrowed)
                command.borrowed->copy();

        // The checksums are this thread's work, not the editor's.
        sealJournalRecords(m_batch);
        const std::string_view records = m_batch;
        std::size_t at = 0;
        for (Command &command : m_batchCommands) {
            // Records followed by a discard would be deleted right away: they are not written.
            if (command.kind != Command::Kind::Discard)
                writeRecords(records.substr(at, command.at - at));
            at = command.at;
            execute(command);
        }
        writeRecords(records.substr(at));
        // One sync per batch: edits typed while a sync runs go with the next one, so the disk
        // holds every edit well within a second of it.
        const bool wrote = m_unsynced && m_fd >= 0;
        if (wrote && ::fdatasync(m_fd) != 0)
            fail(errno);
        m_unsynced = false;
        if (m_renamePending && m_fd >= 0)
            putInPlace();
        if (m_copyBase && m_fd >= 0 && !m_renamePending) {
            m_copyBase = false;
            copyBase();
        }
        if (wrote && m_fd >= 0 && !m_renamePending && m_toldFailure) {
            m_toldFailure = false;
            if (m_onFailure)
                m_onFailure("Die nicht gespeicherten Änderungen werden wieder zur "
                            "Wiederherstellung nach einem Absturz mitgeschrieben (" +
                            m_path + ").");
        }
        m_batchCommands.clear();
        m_batch.clear();
        lock.lock();
        m_done += count;
        m_idle.notify_all();
    }
}

void JournalWriter::execute(Command &command)
{
    if (command.borrowed)
        command.record = std::move(command.borrowed->record);
    if (command.kind == Command::Kind::Record) {
        // A record that found no memory leaves a gap in the edits: the journal must go.
        if (command.record.data() == nullptr)
            return m_path.empty() ? void() : fail(ENOMEM);
        sealJournalRecords(command.record.data(), command.record.size());
        return writeRecords({command.record.data(), command.record.size()});
    }
    if (command.kind == Command::Kind::Discard) {
        closeFile(false);
        removeJournal(m_path);
        return;
    }
    closeFile();
    if (command.newDocument)
        m_toldFailure = false;
    m_path = std::move(command.path);
    m_base = std::move(command.base);
    // The claim on the journal before goes only now, with that journal closed (or removed).
    m_lock = std::move(command.lock);
    // Read here, off the editor's thread, so that opening a large file stays as fast, and
    // before the first edit, so that its sync is not held up by the reading. A file that
    // changes before it is read gets a checksum that no longer fits: a restore then sees the
    // change and replays nothing.
    if (command.checksumOfFile)
        m_base.checksum = fileChecksum(m_base.path, &m_stopping).value_or(0);
    m_copyBase = !m_base.path.empty();
}

void JournalWriter::writeRecords(std::string_view records)
{
    if (records.empty() || m_path.empty() || m_failed)
        return;
    if (m_fd < 0) {
        if (const int error = makeParentFolders(m_path))
            return fail(error);
        // Written beside the journal an earlier run may have left (edits being restored from
        // it) and renamed over it once synced: a kill in between leaves one of the two whole.
        // Whatever stands at the new name is what a killed write of this journal left: the
        // name is held by its lock. It goes, and the journal is made new, never through a link
        // nor into a file someone else made.
        ::unlink(newName().c_str());
        m_fd = createPrivateFile(newName());
        if (m_fd < 0)
            return fail(errno);
        m_renamePending = true;
        const std::string header = encodeJournalHeader(m_base);
        if (!io::writeFully(m_fd, header.data(), header.size()))
            return fail(errno);
    }
    if (!io::writeFully(m_fd, records.data(), records.size()))
        return fail(errno);
    m_unsynced = true;
}

void JournalWriter::copyBase()
{
    // After the journal is in place, so that its first sync never waits for the copy. A file
    // that changed since it was loaded gives a copy whose checksum no longer fits: a recovery
    // then does not use it.
    const std::string copy = journalBaseCopyPath(m_path);
    ::unlink(copy.c_str());
    io::FileDescriptor from(::open(m_base.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info
    {
    };
    if (!from.valid() || ::fstat(from.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    io::FileDescriptor to(createPrivateFile(copy));
    if (!to.valid() || ::ioctl(to.get(), FICLONE, from.get()) == 0)
        return;
    bool copied = info.st_size <= MaxBaseCopy;
    for (long long left = info.st_size; copied && left > 0 && !m_stopping;) {
        const ssize_t moved =
            ::copy_file_range(from.get(), nullptr, to.get(), nullptr, std::size_t(left), 0);
        copied = moved > 0;
        left -= moved;
    }
    if (!copied || m_stopping)
        ::unlink(copy.c_str());
}

std::string JournalWriter::newName() const
{
    return m_path + ".new";
}

bool JournalWriter::putInPlace()
{
    if (::rename(newName().c_str(), m_path.c_str()) != 0) {
        fail(errno);
        return false;
    }
    m_renamePending = false;
    // The new name must survive a crash as well as the bytes behind it.
    io::FileDescriptor folder(::open(parentOf(m_path).c_str(), O_RDONLY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
    return true;
}

void JournalWriter::fail(int error)
{
    // A journal cut short would offer a part of the edits as if it were all of them.
    if (m_fd >= 0 && !m_renamePending)
        removeJournal(m_path);
    closeFile(false);
    {
        std::lock_guard lock(m_mutex);
        if (m_failed)
            return;
        m_failed = true;
    }
    // Once until a journal is written again: a retry that fails as well says nothing new.
    if (std::exchange(m_toldFailure, true))
        return;
    if (m_onFailure)
        m_onFailure("Die nicht gespeicherten Änderungen können nicht zur Wiederherstellung "
                    "nach einem Absturz mitgeschrieben werden (" +
                    m_path + "): " + io::errorText(error) +
                    ". Beim nächsten Bearbeiten nach einer Pause und beim nächsten Öffnen wird es "
                    "wieder versucht.");
}

void JournalWriter::closeFile(bool keep)
{
    if (m_fd >= 0 && !keep) {
        ::close(m_fd);
        m_fd = -1;
        if (m_renamePending)
            removeJournal(newName());
    }
    // A journal still under its new name goes in place first: its edits are not to be lost
    // because the next document begins in the same batch.
    if (m_fd >= 0 && (m_renamePending || m_unsynced) && ::fdatasync(m_fd) != 0)
        return fail(errno);
    if (m_fd >= 0 && m_renamePending && !putInPlace())
        return;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_unsynced = false;
    m_renamePending = false;
}

} // namespace document

// The journal writer's thread: takes the queue in batches, appends, then syncs once per batch.
#include "JournalWriter.h"

#include "PosixIo.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace document {

namespace {

constexpr std::chrono::milliseconds GatherTime{200};
// Room kept for the next batch after a burst of edits.
constexpr std::size_t MaxKeptCapacity = 1 << 14;

// Creates the folders of `path`'s parent that are missing, private to the user.
int makeParentFolders(const std::string &path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

// Journals are regular files; whatever else stands at the name is not ours to remove.
void removeJournal(const std::string &path)
{
    struct stat info
    {
    };
    if (!path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(path.c_str());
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
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    closeFile();
}

void JournalWriter::begin(std::string path, JournalBase base, bool checksumOfFile)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(Begin{std::move(path), std::move(base), checksumOfFile});
    ++m_queued;
    m_wake.notify_one();
}

void JournalWriter::discard()
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(Discard{});
    ++m_queued;
    m_wake.notify_one();
}

void JournalWriter::append(JournalEdit edit)
{
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return;
    m_queue.push_back(std::move(edit));
    ++m_queued;
    // A writer that is awake takes this edit with its batch; waking it costs a system call.
    if (m_writerWaiting)
        m_wake.notify_one();
}

void JournalWriter::flush()
{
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
    for (;;) {
        m_writerWaiting = true;
        m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        m_writerWaiting = false;
        if (m_queue.empty() && m_stop)
            return;
        // Typing comes a key at a time: gathering them for a moment makes one write and one
        // sync of many, still well within a second of the first.
        m_wake.wait_for(lock, GatherTime, [&] { return m_stop || m_flushWanted > 0; });
        std::vector<Command> &batch = m_batch;
        batch.swap(m_queue);
        lock.unlock();
        for (Command &command : batch)
            execute(command);
        // One write and one sync per batch: edits typed while a sync runs go with the next one,
        // so the disk holds every edit well within a second of it.
        writePending();
        if (m_unsynced && m_fd >= 0 && ::fdatasync(m_fd) != 0)
            fail(errno);
        m_unsynced = false;
        if (m_renamePending && m_fd >= 0)
            putInPlace();
        // Freed outside the lock: a replace-all's ranges may take a while to go.
        const std::size_t count = batch.size();
        batch.clear();
        if (batch.capacity() > MaxKeptCapacity)
            batch.shrink_to_fit();
        lock.lock();
        m_done += count;
        m_idle.notify_all();
    }
}

void JournalWriter::execute(Command &command)
{
    if (auto *begin = std::get_if<Begin>(&command)) {
        closeFile();
        m_path = std::move(begin->path);
        m_base = std::move(begin->base);
        // Read here, off the editor's thread, so that opening a large file stays as fast, and
        // before the first edit, so that its sync is not held up by the reading. A file that
        // changes before it is read gets a checksum that no longer fits: a restore then sees
        // the change and replays nothing.
        if (begin->checksumOfFile)
            m_base.checksum = fileChecksum(m_base.path).value_or(0);
        return;
    }
    if (std::holds_alternative<Discard>(command)) {
        closeFile();
        removeJournal(m_path);
        return;
    }
    if (m_path.empty() || failed())
        return;
    if (m_fd < 0) {
        if (const int error = makeParentFolders(m_path))
            return fail(error);
        // Written beside the journal an earlier run may have left (edits being restored from
        // it) and renamed over it once synced: a kill in between leaves one of the two whole.
        m_fd =
            ::open(newName().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return fail(errno);
        m_renamePending = true;
        write(encodeJournalHeader(m_base));
    }
    write(encodeJournalEdit(std::get<JournalEdit>(command)));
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

void JournalWriter::write(const std::string &bytes)
{
    m_pending += bytes;
}

bool JournalWriter::writePending()
{
    if (m_fd < 0 || m_pending.empty())
        return m_fd >= 0;
    const bool written = io::writeFully(m_fd, m_pending.data(), m_pending.size());
    const int error = errno;
    m_pending.clear();
    if (m_pending.capacity() > MaxKeptCapacity * 64)
        m_pending.shrink_to_fit();
    if (!written) {
        fail(error);
        return false;
    }
    m_unsynced = true;
    return true;
}

void JournalWriter::fail(int error)
{
    // A journal cut short would offer a part of the edits as if it were all of them.
    if (m_fd >= 0)
        removeJournal(m_renamePending ? newName() : m_path);
    m_renamePending = false;
    m_pending.clear();
    closeFile();
    {
        std::lock_guard lock(m_mutex);
        if (m_failed)
            return;
        m_failed = true;
    }
    if (m_onFailure)
        m_onFailure("Die nicht gespeicherten Änderungen können nicht zur Wiederherstellung "
                    "nach einem Absturz mitgeschrieben werden (" +
                    m_path + "): " + io::errorText(error));
}

void JournalWriter::closeFile()
{
    // A journal still under its new name goes in place first: its edits are not to be lost
    // because the next document begins in the same batch.
    if (m_fd >= 0 && !writePending())
        return;
    if (m_fd >= 0 && m_renamePending) {
        if (::fdatasync(m_fd) != 0)
            return fail(errno);
        if (!putInPlace())
            return;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_unsynced = false;
    m_renamePending = false;
}

} // namespace document

// SpliceStorage: a helper faults a fresh block in, back to front, in steps it can stop between.
#include "SpliceStorage.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace syn {

namespace {

// Below this many bytes a second thread costs more than it saves.
constexpr std::size_t ParallelMinimum = std::size_t(4) << 20;
// The helper checks for stop() between steps of this size.
constexpr std::uintptr_t Step = std::uintptr_t(256) << 10;

} // namespace

SpliceStorage::SpliceStorage([[maybe_unused]] std::size_t capacity,
                             [[maybe_unused]] std::size_t populate)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (populate < ParallelMinimum)
        return;
    try {
        m_storage.reserve(capacity);
    } catch (const std::bad_alloc &) {
        return; // the splice asks for no more than it needs itself
    }
    m_populate = std::min(populate, m_storage.capacity());
    constexpr std::uintptr_t Page = 4096;
    const std::uintptr_t begin = std::uintptr_t(m_storage.data()) & ~(Page - 1);
    const std::uintptr_t end = std::uintptr_t(m_storage.data()) + m_populate;
    try {
        m_helper.emplace([this, begin, end] {
            for (std::uintptr_t stepEnd = end; stepEnd > begin && !m_stop.load();) {
                const std::uintptr_t stepBegin = std::max(begin, (stepEnd - 1) & ~(Step - 1));
                ::madvise(reinterpret_cast<void *>(stepBegin), stepEnd - stepBegin,
                          MADV_POPULATE_WRITE);
                stepEnd = stepBegin;
            }
        });
    } catch (const std::system_error &) {
        // No thread to spare: the copy faults the pages in itself.
    }
#endif
}

SpliceStorage::~SpliceStorage()
{
    stop();
}

std::string SpliceStorage::take(std::size_t capacity)
{
    if (m_storage.capacity() >= capacity && m_populate <= capacity + capacity / 8)
        return std::move(m_storage);
    stop();
    m_storage = std::string();
    return {};
}

void SpliceStorage::stop()
{
    m_stop = true;
    if (m_helper) {
        m_helper->join();
        m_helper.reset();
    }
}

} // namespace syn

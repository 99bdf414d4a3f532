// JournalRecordBuffer: anonymous private mappings of the record's exact size.
#include "JournalRecordBuffer.h"

#include <sys/mman.h>
#include <utility>

namespace document {

JournalRecordBuffer::JournalRecordBuffer(std::size_t size)
{
    if (size == 0)
        return;
    void *memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    m_data = static_cast<char *>(memory);
    m_size = size;
}

JournalRecordBuffer::~JournalRecordBuffer()
{
    if (m_data != nullptr)
        ::munmap(m_data, m_size);
}

JournalRecordBuffer::JournalRecordBuffer(JournalRecordBuffer &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

JournalRecordBuffer &JournalRecordBuffer::operator=(JournalRecordBuffer &&other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    return *this;
}

} // namespace document

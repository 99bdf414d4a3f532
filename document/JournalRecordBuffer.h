// The buffer of one large journal record, mapped on its own instead of taken from the heap. The
// editor's thread fills it and the writer's thread writes and unmaps it: heap blocks of many
// megabytes made on one thread and freed on the other upset the allocator's reuse of the
// editor's own large buffers (a replace-all's new text), which then fault in fresh pages on
// every replace-all.
#pragma once

#include <cstddef>

namespace document {

class JournalRecordBuffer
{
public:
    JournalRecordBuffer() = default;
    // `size` bytes, or no memory at all (data() null) when none is left.
    explicit JournalRecordBuffer(std::size_t size);
    ~JournalRecordBuffer();
    JournalRecordBuffer(JournalRecordBuffer &&other) noexcept;
    JournalRecordBuffer &operator=(JournalRecordBuffer &&other) noexcept;

    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    char *m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace document

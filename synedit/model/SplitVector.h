// SplitVector: a gap buffer, one contiguous array with a movable gap at the edit point.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace syn {

// Elements [0, part1Length) lie at the front of the storage, then a gap of gapLength unused
// slots, then the rest. Invariant: m_body.size() == m_lengthBody + m_gapLength and
// 0 <= m_part1Length <= m_lengthBody.
// Costs: access O(1); insert or delete O(count + distance the gap moves); growing copies once
// and leaves a gap of max(growSize, size / 8) so that a run of inserts is amortised O(1).
// Storage is std::vector<T>, or std::string for bytes (so a loaded string can be taken over).
template <typename T, typename Storage = std::vector<T>> class SplitVector
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    using Index = std::ptrdiff_t;

    explicit SplitVector(Index growSize = 64) : m_growSize(std::max<Index>(growSize, 1)) {}

    Index size() const { return m_lengthBody; }

    // Out-of-range access is a programming error (asserted).
    T operator[](Index i) const
    {
        assert(i >= 0 && i < m_lengthBody);
        return i < m_part1Length ? m_body[i] : m_body[i + m_gapLength];
    }
    T &at(Index i)
    {
        assert(i >= 0 && i < m_lengthBody);
        return i < m_part1Length ? m_body[i] : m_body[i + m_gapLength];
    }

    std::span<const T> firstSegment() const { return {m_body.data(), std::size_t(m_part1Length)}; }
    std::span<const T> secondSegment() const
    {
        return {m_body.data() + m_part1Length + m_gapLength,
                std::size_t(m_lengthBody - m_part1Length)};
    }

    Index gapStart() const { return m_part1Length; }

    // Elements [position, position + count), which must lie on one side of the gap.
    std::span<const T> rangeSpan(Index position, Index count) const
    {
        assert(position >= 0 && count >= 0 && position + count <= m_lengthBody);
        assert(position + count <= m_part1Length || position >= m_part1Length);
        const Index offset = position < m_part1Length ? 0 : m_gapLength;
        return {m_body.data() + position + offset, std::size_t(count)};
    }

    // Replaces the contents by `storage` without copying; its spare capacity, up to `maxGap`
    // slots, becomes the gap (slots made part of the storage are written once, so they count
    // as used memory).
    void takeOver(Storage &&storage, Index maxGap = std::numeric_limits<Index>::max())
    {
        m_body = std::move(storage);
        m_lengthBody = Index(m_body.size());
        m_part1Length = m_lengthBody;
        m_gapLength = 0;
        if (m_body.capacity() > m_body.size()) {
            const Index spare = Index(m_body.capacity()) - m_lengthBody;
            m_body.resize(std::size_t(m_lengthBody + std::min(spare, maxGap)));
            m_gapLength = Index(m_body.size()) - m_lengthBody;
        }
    }

    // Replaces the contents by `storage`, whose slots [gapStart, gapStart + gapLength) are the
    // gap, without copying.
    void takeOver(Storage &&storage, Index gapStart, Index gapLength)
    {
        assert(gapStart >= 0 && gapLength >= 0 && gapStart + gapLength <= Index(storage.size()));
        m_body = std::move(storage);
        m_lengthBody = Index(m_body.size()) - gapLength;
        m_part1Length = gapStart;
        m_gapLength = gapLength;
    }

    void clear()
    {
        m_body = Storage();
        m_lengthBody = m_part1Length = m_gapLength = 0;
    }

    // Moves the gap so that it starts at `position` (0..size()).
    void gapTo(Index position)
    {
        assert(position >= 0 && position <= m_lengthBody);
        if (position == m_part1Length)
            return;
        T *data = m_body.data();
        if (position < m_part1Length)
            std::memmove(data + position + m_gapLength, data + position,
                         sizeof(T) * std::size_t(m_part1Length - position));
        else
            std::memmove(data + m_part1Length, data + m_part1Length + m_gapLength,
                         sizeof(T) * std::size_t(position - m_part1Length));
        m_part1Length = position;
    }

    // Makes the gap at least `insertionLength` long; when that needs new storage, the text is
    // copied once with the gap placed at `position` (default: where it is now).
    void roomFor(Index insertionLength, Index position = -1)
    {
        if (m_gapLength >= insertionLength)
            return;
        if (position < 0)
            position = m_part1Length;
        const Index newGap = insertionLength + std::max(m_growSize, m_lengthBody / 8);
        Storage next;
        next.reserve(std::size_t(m_lengthBody + newGap));
        next.resize(std::size_t(m_lengthBody + newGap));
        getRange(next.data(), 0, position);
        getRange(next.data() + position + newGap, position, m_lengthBody - position);
        m_body = std::move(next);
        m_part1Length = position;
        m_gapLength = newGap;
    }

    void insertValue(Index position, Index count, T value)
    {
        assert(position >= 0 && position <= m_lengthBody && count >= 0);
        if (count == 0)
            return;
        prepareInsert(position, count);
        std::fill_n(m_body.data() + position, count, value);
        finishInsert(count);
    }

    void insertFromArray(Index position, const T *values, Index count)
    {
        assert(position >= 0 && position <= m_lengthBody && count >= 0);
        if (count == 0)
            return;
        prepareInsert(position, count);
        std::memcpy(m_body.data() + position, values, sizeof(T) * std::size_t(count));
        finishInsert(count);
    }

    void deleteRange(Index position, Index count)
    {
        assert(position >= 0 && count >= 0 && position + count <= m_lengthBody);
        if (count == 0)
            return;
        if (position == 0 && count == m_lengthBody) {
            // Keep the storage as gap: the next text will likely need it again.
            m_part1Length = 0;
            m_gapLength += m_lengthBody;
            m_lengthBody = 0;
            return;
        }
        gapTo(position);
        m_lengthBody -= count;
        m_gapLength += count;
    }

    // Copies [position, position + count) to `out` without moving the gap.
    void getRange(T *out, Index position, Index count) const
    {
        assert(position >= 0 && count >= 0 && position + count <= m_lengthBody);
        Index n1 = 0;
        if (position < m_part1Length) {
            n1 = std::min(count, m_part1Length - position);
            std::memcpy(out, m_body.data() + position, sizeof(T) * std::size_t(n1));
        }
        if (count > n1)
            std::memcpy(out + n1, m_body.data() + position + n1 + m_gapLength,
                        sizeof(T) * std::size_t(count - n1));
    }

    // Adds `delta` to the `count` elements starting at `start`.
    template <typename D> void rangeAddDelta(Index start, Index count, D delta)
    {
        assert(start >= 0 && count >= 0 && start + count <= m_lengthBody);
        const Index end = start + count;
        T *data = m_body.data();
        Index i = start;
        for (const Index stop1 = std::min(end, m_part1Length); i < stop1; ++i)
            data[i] = T(data[i] + delta);
        for (T *p = data + i + m_gapLength, *e = data + end + m_gapLength; p < e; ++p)
            *p = T(*p + delta);
    }

    bool check() const
    {
        return m_lengthBody >= 0 && m_part1Length >= 0 && m_part1Length <= m_lengthBody &&
               m_gapLength >= 0 && Index(m_body.size()) == m_lengthBody + m_gapLength;
    }

private:
    void prepareInsert(Index position, Index count)
    {
        roomFor(count, position);
        gapTo(position);
    }
    void finishInsert(Index count)
    {
        m_lengthBody += count;
        m_part1Length += count;
        m_gapLength -= count;
    }

    Storage m_body;
    Index m_lengthBody = 0;
    Index m_part1Length = 0;
    Index m_gapLength = 0;
    Index m_growSize;
};

} // namespace syn

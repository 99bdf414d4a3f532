// Partitioning: sorted start positions (line starts) with a lazily applied shift.
#pragma once

#include "SplitVector.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <vector>

namespace syn {

// Holds partitions() + 1 non-decreasing positions: the start of each partition and, last, the end
// of the final one. A text edit shifts every later position; that shift is kept pending as
// (m_stepPartition, m_stepLength) and applied only when an edit or a lookup lands elsewhere, so
// typing in one place costs O(1) instead of O(partitions).
// Invariant: positions at indices > m_stepPartition are stored m_stepLength too small.
// Costs: lookup by index O(1); by position O(1) in the step's partition, else O(log partitions);
// moving the step O(distance).
// P is the stored position type (32-bit halves the memory of large files). An unsigned P holds
// positions up to its maximum: shifts and their reversal wrap, and come out right because every
// true position fits.
template <typename P> class Partitioning
{
public:
    using Index = std::ptrdiff_t;

    // One empty partition [0, end).
    explicit Partitioning(P end = 0, Index growSize = 64) : m_body(growSize)
    {
        const P init[2] = {0, end};
        m_body.insertFromArray(0, init, 2);
    }

    // Takes over `positions` (at least two, increasing) without copying. Of their spare
    // capacity only a 64th of their count becomes the gap: the rest stays untouched memory.
    void assign(std::vector<P> &&positions)
    {
        assert(positions.size() >= 2);
        const Index gap = std::max<Index>(64, Index(positions.size()) / 64);
        m_body.takeOver(std::move(positions), gap);
        m_stepPartition = 0;
        m_stepLength = 0;
    }

    Index partitions() const { return m_body.size() - 1; }

    // index in [0, partitions()]
    P positionFromPartition(Index index) const
    {
        assert(index >= 0 && index <= partitions());
        P pos = m_body[index];
        if (index > m_stepPartition)
            pos += m_stepLength;
        return pos;
    }

    // Calls f(position) for the positions at indices [from, to), in order: a walk over the
    // stored runs for passes over many of them.
    template <typename F> void forEachPosition(Index from, Index to, F &&f) const
    {
        assert(from >= 0 && from <= to && to <= m_body.size());
        const Index gap = m_body.gapStart();
        for (Index begin = from; begin < to;) {
            const Index end = begin < gap ? std::min(to, gap) : to;
            const auto run = m_body.rangeSpan(begin, end - begin);
            for (Index i = begin; i < end; ++i)
                f(i > m_stepPartition ? P(run[std::size_t(i - begin)] + m_stepLength)
                                      : run[std::size_t(i - begin)]);
            begin = end;
        }
    }

    // The last partition whose start is <= pos; positions outside give the first or last one.
    Index partitionFromPosition(P pos) const
    {
        Index lower = 0;
        Index upper = partitions() - 1;
        if (pos >= positionFromPartition(upper))
            return upper;
        // Typing asks again and again about the line it edits, where the pending step starts:
        // two lookups there spare a search whose every step may miss the cache.
        if (const Index step = m_stepPartition; step < upper &&
                                                positionFromPartition(step) <= pos &&
                                                pos < positionFromPartition(step + 1))
            return step;
        while (lower < upper) {
            const Index middle = (lower + upper + 1) / 2;
            if (pos < positionFromPartition(middle))
                upper = middle - 1;
            else
                lower = middle;
        }
        return lower;
    }

    // The first partition at or after `from` that is longer than `length`, or partitions().
    // Scans the stored positions directly: about a nanosecond per partition.
    Index firstLongerThan(Index from, P length) const
    {
        const Index end = partitions();
        from = std::max<Index>(from, 0);
        // Neighbours on the same side of the gap and of the pending step differ by exactly the
        // partition's length; the two pairs that straddle one of them go the slow way.
        Index cuts[] = {m_body.gapStart(), m_stepPartition + 1, end};
        std::sort(std::begin(cuts), std::end(cuts));
        Index i = from;
        for (Index cut : cuts) {
            cut = std::min(cut, end);
            if (cut <= i)
                continue;
            const auto raw = m_body.rangeSpan(i, cut - i);
            for (std::size_t k = 0; k + 1 < raw.size(); ++k) {
                if (raw[k + 1] - raw[k] > length)
                    return i + Index(k);
            }
            if (positionFromPartition(cut) - positionFromPartition(cut - 1) > length)
                return cut - 1;
            i = cut;
        }
        return end;
    }

    // Shifts all positions after partition `index` by delta.
    void insertText(Index index, P delta)
    {
        if (m_stepLength != 0) {
            if (index >= m_stepPartition) {
                applyStep(index);
                m_stepLength += delta;
            } else if (index >= m_stepPartition - partitions() / 10) {
                // Close behind the step: undo part of it rather than walking to the end.
                backStep(index);
                m_stepLength += delta;
            } else {
                applyStep(partitions());
                m_stepPartition = index;
                m_stepLength = delta;
            }
        } else {
            m_stepPartition = index;
            m_stepLength = delta;
        }
    }

    // Inserts `count` new starts at index `index` (1..partitions()); the positions are final
    // (already shifted by any insertText for the same edit) and lie between their neighbours.
    void insertPartitions(Index index, const P *positions, Index count)
    {
        assert(index >= 1 && index <= partitions());
        if (count == 0)
            return;
        if (m_stepPartition < index)
            applyStep(index);
        m_body.insertFromArray(index, positions, count);
        m_stepPartition += count;
    }

    // Removes the starts at indices [first, first + count), first >= 1.
    void removePartitions(Index first, Index count)
    {
        assert(first >= 1 && count >= 0 && first + count <= partitions());
        if (count == 0)
            return;
        const Index last = first + count - 1;
        if (last > m_stepPartition)
            applyStep(last);
        m_stepPartition -= count;
        m_body.deleteRange(first, count);
    }

    bool check() const
    {
        if (!m_body.check() || m_body.size() < 2 || positionFromPartition(0) != 0)
            return false;
        if (m_stepPartition < 0 || m_stepPartition > partitions())
            return false;
        for (Index i = 1; i <= partitions(); ++i)
            if (positionFromPartition(i) < positionFromPartition(i - 1))
                return false;
        return true;
    }

private:
    // Applies the pending shift to the positions in (m_stepPartition, upTo].
    void applyStep(Index upTo)
    {
        if (m_stepLength != 0)
            m_body.rangeAddDelta(m_stepPartition + 1, upTo - m_stepPartition, m_stepLength);
        m_stepPartition = upTo;
        if (m_stepPartition >= partitions()) {
            m_stepPartition = partitions();
            m_stepLength = 0;
        }
    }

    // Takes the pending shift back from the positions in (downTo, m_stepPartition].
    void backStep(Index downTo)
    {
        if (m_stepLength != 0)
            m_body.rangeAddDelta(downTo + 1, m_stepPartition - downTo, -m_stepLength);
        m_stepPartition = downTo;
    }

    SplitVector<P> m_body;
    Index m_stepPartition = 0;
    P m_stepLength = 0;
};

} // namespace syn

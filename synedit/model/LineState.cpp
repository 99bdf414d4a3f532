// LineState: change marks in a gap array and bookmark bookkeeping.
#include "LineState.h"

#include <algorithm>
#include <cstring>

namespace syn {

namespace {
constexpr auto ModifiedValue = std::uint8_t(ChangeMark::Modified);
// Up to this many lines (a keystroke's undo has one) a mark at a time beats the bulk write's
// two counting passes.
constexpr Line FewLines = 16;

// Counts in blocks whose sum fits a byte, which the compiler keeps in byte-wide vector lanes.
Line countModified(const std::uint8_t *marks, Line count)
{
    // 255 ones are the most a byte can add up: a block of 256 modified lines would wrap round to a
    // sum of 0.
    constexpr Line Block = 255;
    Line total = 0;
    for (Line done = 0; done < count; done += Block) {
        const Line end = std::min(count, done + Block);
        std::uint8_t sum = 0;
        for (Line i = done; i < end; ++i)
            sum = std::uint8_t(sum + (marks[i] == ModifiedValue));
        total += sum;
    }
    return total;
}
} // namespace

// The state starts out as that of a text with a single, unmarked line.
LineState::LineState() : m_marks(256)
{
    reset(1);
}

void LineState::reset(Line lineCount)
{
    // The array is emptied rather than filled with None. From here lines() reads m_lines, which
    // holds the count only while m_unmarked is set.
    m_marks.clear();
    m_unmarked = true;
    m_lines = lineCount;
    m_modified = 0;
    m_bookmarks.fill(Unset);
}

void LineState::makeMarks()
{
    // Zeroed storage reads as None only while None is the enum's zero value.
    static_assert(ChangeMark::None == ChangeMark{});
    // Room for an eighth more lines, but at least 256: 1000 lines get a gap of 256, 80000 lines
    // one of 10000.
    const Line gap = std::max<Line>(256, m_lines / 8);
    m_marks.takeOver(MarkStorage(std::size_t(m_lines + gap)), m_lines, gap);
    // From now on the array's size is the line count, and m_lines is no longer kept up to date.
    m_unmarked = false;
}

void LineState::put(Line line, std::uint8_t value)
{
    if (m_unmarked) {
        // None on an unmarked text changes nothing, so it must not cost the array.
        if (value == std::uint8_t(ChangeMark::None))
            return;
        makeMarks();
    }
    std::uint8_t &m = m_marks.at(line);
    // Has to read the old mark before it is overwritten. Modified over None adds 1, None over
    // Modified takes 1 away, and Modified over Modified gives 1 - 1 = 0.
    m_modified += Line(value == ModifiedValue) - Line(m == ModifiedValue);
    m = value;
}

template <typename Write> void LineState::writeRuns(Line first, Line count, Write write)
{
    if (m_unmarked)
        makeMarks();
    const Line gap = m_marks.gapStart();
    for (Line done = 0; done < count;) {
        const Line at = first + done;
        const Line run = at < gap ? std::min(count - done, gap - at) : count - done;
        std::uint8_t *marks = &m_marks.at(at);
        // The run may hold any mix of marks, so its old share leaves the total before the write
        // and its new share joins after it.
        m_modified -= countModified(marks, run);
        write(marks, done, run);
        m_modified += countModified(marks, run);
        done += run;
    }
}

void LineState::setMarks(Line first, Line count, ChangeMark mark)
{
    if (count <= FewLines) {
        for (Line i = first; i < first + count; ++i)
            put(i, std::uint8_t(mark));
        return;
    }
    writeRuns(first, count, [mark](std::uint8_t *marks, Line, Line run) {
        std::memset(marks, int(mark), std::size_t(run));
    });
}

void LineState::copyMarks(std::uint8_t *out, Line first, Line count) const
{
    if (m_unmarked)
        std::fill_n(out, count, std::uint8_t(ChangeMark::None));
    else
        m_marks.getRange(out, first, count);
}

void LineState::restoreMarks(const std::uint8_t *values, Line first, Line count)
{
    if (count <= FewLines) {
        for (Line i = 0; i < count; ++i)
            put(first + i, values[i]);
        return;
    }
    writeRuns(first, count, [values](std::uint8_t *marks, Line done, Line run) {
        // `done` moves the source along too, so the run behind the gap goes on where the one
        // before it stopped.
        std::memcpy(marks, values + done, std::size_t(run));
    });
}

void LineState::markSaved()
{
    if (m_unmarked)
        return;
    for (Line i = 0; i < m_marks.size(); ++i) {
        std::uint8_t &m = m_marks.at(i);
        if (m == ModifiedValue)
            m = std::uint8_t(ChangeMark::Saved);
    }
    m_modified = 0;
}

void LineState::insertLines(Line at, Line count, ChangeMark mark, Line moveFrom)
{
    // Comes before the insertion because makeMarks() sizes the array by m_lines, the count without
    // the new lines.
    if (m_unmarked && mark != ChangeMark::None)
        makeMarks();
    if (m_unmarked)
        m_lines += count;
    else
        m_marks.insertValue(at, count, std::uint8_t(mark));
    // The new marks do not pass through put(), so their share of the count is added here.
    if (mark == ChangeMark::Modified)
        m_modified += count;
    // An unset bookmark has line -1 and stays below any `moveFrom` that is a real line.
    for (auto &b : m_bookmarks)
        if (b.line >= moveFrom)
            b.line += count;
}

void LineState::removeLines(Line at, Line count, Line gone)
{
    if (m_unmarked) {
        m_lines -= count;
    } else {
        // The count is corrected first, since the marks can no longer be read once they are
        // deleted.
        for (Line i = at; i < at + count; ++i)
            m_modified -= Line(m_marks[i] == ModifiedValue);
        m_marks.deleteRange(at, count);
    }
    const Line last = at + count - 1; // the line whose rest joins line at - 1
    for (auto &b : m_bookmarks) {
        if (b.line >= last)
            b.line -= count;
        else if (b.line >= gone)
            b = Unset;
    }
}

std::optional<Bookmark> LineState::bookmark(int index) const
{
    if (index < 0 || index >= Document::BookmarkCount || m_bookmarks[index].line < 0)
        return std::nullopt;
    return m_bookmarks[index];
}

void LineState::setBookmark(int index, Line line, std::int64_t column)
{
    if (index < 0 || index >= Document::BookmarkCount)
        return;
    // The clamp needs at least one line, or its upper bound would fall below 0. The column has no
    // upper limit here, so it may lie past the line's end.
    m_bookmarks[index] = {std::clamp<Line>(line, 0, lines() - 1),
                          std::max<std::int64_t>(column, 0)};
}

void LineState::clearBookmark(int index)
{
    if (index >= 0 && index < Document::BookmarkCount)
        m_bookmarks[index] = Unset;
}

bool LineState::check() const
{
    Line modified = 0;
    // While no line has a mark the array is empty, and the check comes down to m_modified being 0.
    for (Line i = 0; i < m_marks.size(); ++i) {
        if (m_marks[i] > std::uint8_t(ChangeMark::Saved))
            return false;
        modified += Line(m_marks[i] == ModifiedValue);
    }
    return modified == m_modified;
}

} // namespace syn

// TypedBlanks: runs of typed blanks on one line, kept in step with the edits of the text.
#include "TypedBlanks.h"

#include <algorithm>

namespace syn {

void TypedBlanks::note(Line y, std::int64_t from, std::int64_t to)
{
    if (y != m_line) {
        clear();
        m_line = y;
    }
    if (from >= to)
        return;
    const auto at = std::upper_bound(m_runs.begin(), m_runs.end(), from,
                                     [](std::int64_t b, const Run &r) { return b < r.begin; });
    m_runs.insert(at, Run{from, to});
    mergeTouching();
}

std::int64_t TypedBlanks::runStart(std::int64_t end) const
{
    for (const Run &r : m_runs)
        if (r.begin < end && end <= r.end)
            return r.begin;
    return end;
}

void TypedBlanks::inserted(Line y, std::int64_t byte, std::int64_t size, Line lineBreaks)
{
    if (m_line < 0 || y > m_line)
        return;
    if (y < m_line) {
        m_line += lineBreaks;
        return;
    }
    std::vector<Run> runs;
    for (const Run &r : m_runs) {
        // The part before the insert stays; the part behind it moves right, or with a line
        // break onto a line of its own, where it is no longer followed.
        if (r.begin < byte)
            runs.push_back({r.begin, std::min(r.end, byte)});
        if (r.end > byte && lineBreaks == 0)
            runs.push_back({std::max(r.begin, byte) + size, r.end + size});
    }
    m_runs = std::move(runs);
}

void TypedBlanks::erased(Line y1, std::int64_t byte1, Line y2, std::int64_t byte2)
{
    if (m_line < 0 || y1 > m_line)
        return;
    if (y2 < m_line) {
        m_line -= y2 - y1;
        return;
    }
    if (y1 < m_line && y2 > m_line) {
        clear();
        return;
    }
    // What is left behind the erased text moves to byte1 of line y1.
    const std::int64_t from = y1 == m_line ? byte1 : 0;
    const std::int64_t to = y2 == m_line ? byte2 : lineEnd;
    cut(from, to, to == lineEnd ? 0 : byte1 - to);
    m_line = y1;
    if (m_runs.empty())
        clear();
}

void TypedBlanks::cut(std::int64_t from, std::int64_t to, std::int64_t shift)
{
    std::vector<Run> runs;
    for (const Run &r : m_runs) {
        if (r.begin < from)
            runs.push_back({r.begin, std::min(r.end, from)});
        if (r.end > to)
            runs.push_back({std::max(r.begin, to) + shift, r.end + shift});
    }
    m_runs = std::move(runs);
    mergeTouching();
}

void TypedBlanks::mergeTouching()
{
    std::vector<Run> runs;
    for (const Run &r : m_runs) {
        if (!runs.empty() && runs.back().end >= r.begin)
            runs.back().end = std::max(runs.back().end, r.end);
        else
            runs.push_back(r);
    }
    m_runs = std::move(runs);
}

} // namespace syn

// Differential test: random edits (replaceRanges, the path of replace-all, among them), groups,
// undo, redo and saves on Document, against a plain list of the texts it went through.
#include "Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace syn;

namespace {

// One undo step of the reference: the text after it, the change marks before and after it (as
// long as they are known), the carets it returns, and the save generation it was done in. A
// step of one replace that kept every line knows the lines it changed: undo after a save and
// redo mark just those.
struct State
{
    std::string text;
    std::vector<ChangeMark> marksBefore;
    std::vector<ChangeMark> marksAfter;
    CaretState before;
    CaretState after;
    std::uint64_t applied = 0;
    std::optional<std::vector<Line>> changedLines;
};

std::vector<ChangeMark> marksOf(const Document &doc)
{
    std::vector<ChangeMark> marks;
    for (Line i = 0; i < doc.lineCount(); ++i)
        marks.push_back(doc.changeMark(i));
    return marks;
}

Line lineOf(const std::string &text, Pos pos)
{
    return Line(std::count(text.begin(), text.begin() + pos, '\n'));
}

// Undo goes back to the previous text of the list, redo on to the next; an edit drops the texts
// ahead and adds its own. Edits in a group write to one new entry.
class Reference
{
public:
    std::string text;
    std::vector<ChangeMark> marks{ChangeMark::None};

    Reference() { states.push_back({}); }

    bool canUndo() const { return current > 0; }
    bool canRedo() const { return current + 1 < states.size(); }
    int depth() const { return m_depth; }

    void setText(const std::string &t)
    {
        text = t;
        marks.assign(std::size_t(std::count(t.begin(), t.end(), '\n') + 1), ChangeMark::None);
        states.assign(1, State());
        states[0].text = t;
        current = 0;
    }

    void insert(Pos pos, const std::string &bytes)
    {
        if (bytes.empty())
            return;
        beginEdit();
        states[current].changedLines.reset();
        markInsert(pos, bytes);
        text.insert(std::size_t(pos), bytes);
        endEdit();
    }

    void erase(Pos pos, Pos length)
    {
        if (length == 0)
            return;
        beginEdit();
        states[current].changedLines.reset();
        markErase(pos, length);
        text.erase(std::size_t(pos), std::size_t(length));
        endEdit();
    }

    void replaceRanges(const std::vector<TextRange> &ranges, const std::string &bytes)
    {
        if (ranges.empty())
            return;
        const bool ownStep = !m_open;
        beginEdit();
        std::string next;
        Pos copied = 0;
        bool newline = bytes.find('\n') != std::string::npos;
        for (const TextRange &r : ranges) {
            next += text.substr(std::size_t(copied), std::size_t(r.begin - copied)) + bytes;
            newline = newline || std::count(text.begin() + r.begin, text.begin() + r.end, '\n');
            copied = r.end;
        }
        next += text.substr(std::size_t(copied));
        if (newline) {
            // As one replacement from the first range's start to the last one's end.
            const Pos from = ranges.front().begin;
            const Pos to = ranges.back().end;
            markErase(from, to - from);
            markInsert(from,
                       next.substr(std::size_t(from), next.size() - text.size() + (to - from)));
            states[current].changedLines.reset();
        } else {
            Line line = 0;
            Pos counted = 0;
            std::vector<Line> changed;
            for (const TextRange &r : ranges) {
                line += std::count(text.begin() + counted, text.begin() + r.begin, '\n');
                counted = r.begin;
                marks[std::size_t(line)] = ChangeMark::Modified;
                changed.push_back(line);
            }
            if (ownStep)
                states[current].changedLines = changed;
            else
                states[current].changedLines.reset();
        }
        text = next;
        endEdit();
    }

    void beginGroup(const CaretState &before)
    {
        if (m_depth++ == 0) {
            m_groupBefore = before;
            m_open = false;
        }
    }

    void endGroup(const CaretState &after)
    {
        if (m_open)
            states[current].after = after;
        if (--m_depth == 0)
            closeStep();
    }

    // `doc`, already undone or redone, gives the marks where they are not modelled: after a
    // save, undo and redo mark the lines they touch Modified.
    CaretState undo(const Document &doc)
    {
        const State &step = states[current--];
        text = states[current].text;
        if (step.applied == m_saveGeneration)
            marks = step.marksBefore;
        else if (step.changedLines)
            markModified(*step.changedLines);
        else
            marks = marksOf(doc);
        return step.before;
    }

    CaretState redo(const Document &doc)
    {
        State &step = states[++current];
        text = step.text;
        if (step.changedLines) {
            step.marksBefore = marks;
            markModified(*step.changedLines);
            step.marksAfter = marks;
        } else if (marks != step.marksBefore) {
            step.marksBefore = marks;
            step.marksAfter = marksOf(doc);
        }
        marks = step.marksAfter;
        step.applied = m_saveGeneration;
        return step.after;
    }

    void markSaved()
    {
        std::replace(marks.begin(), marks.end(), ChangeMark::Modified, ChangeMark::Saved);
        ++m_saveGeneration;
    }

    void setMaxUndo(int steps)
    {
        m_maxUndo = std::size_t(steps);
        trim();
    }

private:
    void beginEdit()
    {
        if (m_open)
            return;
        states.resize(current + 1);
        State step;
        step.text = text;
        step.marksBefore = marks;
        step.before = step.after = m_depth > 0 ? m_groupBefore : CaretState();
        step.applied = m_saveGeneration;
        states.push_back(step);
        ++current;
        m_open = true;
    }

    void endEdit()
    {
        states[current].text = text;
        if (m_depth == 0)
            closeStep();
    }

    void closeStep()
    {
        if (!m_open)
            return;
        m_open = false;
        states[current].marksAfter = marks;
        trim();
    }

    // The oldest steps go first; steps ahead go only when undo has gone back further than that.
    void trim()
    {
        while (states.size() - 1 > m_maxUndo && current > 0) {
            states.erase(states.begin());
            --current;
        }
        if (states.size() - 1 > m_maxUndo)
            states.resize(std::max(m_maxUndo, current) + 1);
    }

    void markModified(const std::vector<Line> &lines)
    {
        for (const Line line : lines)
            marks[std::size_t(line)] = ChangeMark::Modified;
    }

    void markInsert(Pos pos, const std::string &bytes)
    {
        const Line line = lineOf(text, pos);
        const auto added = std::size_t(std::count(bytes.begin(), bytes.end(), '\n'));
        marks.insert(marks.begin() + line + 1, added, ChangeMark::Modified);
        marks[std::size_t(line)] = ChangeMark::Modified;
    }

    void markErase(Pos pos, Pos length)
    {
        const Line line = lineOf(text, pos);
        const Line removed = lineOf(text, pos + length) - line;
        marks.erase(marks.begin() + line + 1, marks.begin() + line + 1 + removed);
        marks[std::size_t(line)] = ChangeMark::Modified;
    }

    std::vector<State> states;
    std::size_t current = 0;
    std::size_t m_maxUndo = 1024;
    int m_depth = 0;
    bool m_open = false; // the last state is the step still being recorded
    CaretState m_groupBefore;
    std::uint64_t m_saveGeneration = 0;
};

class Driver
{
public:
    explicit Driver(unsigned seed) : m_rng(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    Pos posIn(const std::string &text) { return below(int(text.size()) + 1); }

    // Short runs of letters, CR, LF, bytes that are not UTF-8, and NUL.
    std::string randomBytes(int maxLength, bool lineEnds = true)
    {
        static const char alphabet[] = {'a', 'b', ' ', '\r', '\xff', '\xc3', '\0', '\n', '\n'};
        std::string s(std::size_t(below(maxLength + 1)), 'x');
        for (char &c : s)
            c = alphabet[below(sizeof alphabet - (lineEnds ? 0 : 2))];
        return s;
    }

    // Sorted ranges that do not overlap, as a replace-all finds them; mostly within lines.
    std::vector<TextRange> randomRanges(const std::string &text)
    {
        std::vector<TextRange> ranges;
        const bool acrossLines = below(4) == 0;
        Pos at = below(8);
        while (at < Pos(text.size())) {
            Pos end = std::min<Pos>(at + below(4), Pos(text.size()));
            if (!acrossLines) {
                const auto nl = text.find('\n', std::size_t(at));
                end = std::min<Pos>(end, nl == std::string::npos ? end : Pos(nl));
            }
            ranges.push_back({at, end});
            at = end + 1 + below(30);
        }
        return ranges;
    }

    void compare(const Document &doc, const Reference &ref, int step)
    {
        ASSERT_TRUE(doc.check()) << "step " << step;
        ASSERT_EQ(doc.text(), ref.text) << "step " << step;
        ASSERT_EQ(doc.length(), Pos(ref.text.size()));
        ASSERT_EQ(doc.lineCount(), Line(ref.marks.size())) << "step " << step;
        Pos start = 0;
        for (Line i = 0; i < doc.lineCount(); ++i) {
            ASSERT_EQ(doc.lineStart(i), start) << "step " << step << " line " << i;
            ASSERT_EQ(doc.changeMark(i), ref.marks[std::size_t(i)])
                << "step " << step << " line " << i;
            const auto nl = ref.text.find('\n', std::size_t(start));
            start = nl == std::string::npos ? Pos(ref.text.size()) + 1 : Pos(nl) + 1;
        }
        ASSERT_EQ(doc.lineStart(doc.lineCount()), start);
        ASSERT_EQ(doc.canUndo(), ref.canUndo()) << "step " << step;
        ASSERT_EQ(doc.canRedo(), ref.canRedo()) << "step " << step;
    }

    void run(int steps)
    {
        Document doc;
        Reference ref;
        int caretCounter = 0;
        for (int step = 0; step < steps; ++step) {
            const int op = below(100);
            const bool big = ref.text.size() > 3000;
            const bool grouped = ref.depth() > 0;
            if (op < 20 && !big) {
                // Single edits outside a group would join typing runs, which the list of texts
                // does not model: each starts a step of its own.
                const Pos pos = posIn(ref.text);
                const std::string bytes = randomBytes(below(8) == 0 ? 60 : 6);
                doc.breakUndoCoalescing();
                doc.insert(pos, bytes);
                ref.insert(pos, bytes);
            } else if (op < 35 || (big && op < 45)) {
                const Pos pos = posIn(ref.text);
                const Pos length = std::min<Pos>(below(big ? 400 : 12), Pos(ref.text.size()) - pos);
                doc.breakUndoCoalescing();
                doc.erase(pos, length);
                ref.erase(pos, length);
            } else if (op < 55) {
                const std::vector<TextRange> ranges = randomRanges(ref.text);
                const std::string bytes = randomBytes(5, below(5) == 0);
                doc.replaceRanges(ranges, bytes);
                ref.replaceRanges(ranges, bytes);
            } else if (op < 65 && !grouped) {
                const std::optional<CaretState> caret = doc.undo();
                ASSERT_EQ(caret.has_value(), ref.canUndo()) << "step " << step;
                if (caret) {
                    ASSERT_EQ(*caret, ref.undo(doc)) << "step " << step;
                }
            } else if (op < 72 && !grouped) {
                const std::optional<CaretState> caret = doc.redo();
                ASSERT_EQ(caret.has_value(), ref.canRedo()) << "step " << step;
                if (caret) {
                    ASSERT_EQ(*caret, ref.redo(doc)) << "step " << step;
                }
            } else if (op < 78 && ref.depth() < 3) {
                const CaretState caret{++caretCounter, 1, 0, 0, SelectionMode::Normal};
                doc.beginUndoGroup(caret);
                ref.beginGroup(caret);
            } else if (op < 85 && grouped) {
                const CaretState caret{++caretCounter, 2, 0, 0, SelectionMode::Column};
                doc.endUndoGroup(caret);
                ref.endGroup(caret);
            } else if (op < 89) {
                doc.markTextAsSaved();
                ref.markSaved();
            } else if (op < 95) {
                // Bookmarks are not modelled; check() still holds them to their lines.
                const int index = below(Document::BookmarkCount);
                doc.setBookmark(index, below(int(ref.marks.size())), below(5));
            } else if (op < 98 && !grouped) {
                const int max = below(40);
                doc.setMaxUndo(max);
                ref.setMaxUndo(max);
            } else if (op < 100 && !grouped) {
                const std::string text = randomBytes(200);
                doc.setText(text);
                ref.setText(text);
            }
            compare(doc, ref, step);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }

private:
    std::mt19937 m_rng;
};

} // namespace

TEST(DocumentRandomTest, MatchesAListOfTexts)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        Driver(seed).run(10000);
        if (HasFatalFailure())
            return;
    }
}

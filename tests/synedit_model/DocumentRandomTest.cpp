// Differential test: random edits, groups, undo, redo and saves on Document and on a plain
// std::string model, compared after every step.
#include "Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <random>
#include <string>
#include <vector>

using namespace syn;

namespace {

struct RefAction
{
    bool insert;
    Pos pos;
    std::string bytes;
    bool mayCoalesce;
};

struct RefStep
{
    std::vector<RefAction> actions;
    std::vector<ChangeMark> marksBefore;
    CaretState before;
    CaretState after;
    std::uint64_t applied = 0;
    bool coalescable = false;
};

// The behaviour Document promises, written the slow and obvious way.
class Reference
{
public:
    std::string text;
    std::vector<ChangeMark> marks{ChangeMark::None};
    std::array<std::array<std::int64_t, 2>, Document::BookmarkCount> bookmarks;
    std::deque<RefStep> steps;
    std::size_t current = 0;
    int depth = 0;
    int maxUndo = 1024;

    Reference() { bookmarks.fill({-1, 0}); }

    Line lineOf(Pos pos) const { return Line(std::count(text.begin(), text.begin() + pos, '\n')); }
    bool atLineStart(Pos pos) const { return pos == 0 || text[pos - 1] == '\n'; }

    void setText(const std::string &t)
    {
        text = t;
        marks.assign(std::size_t(std::count(t.begin(), t.end(), '\n') + 1), ChangeMark::None);
        bookmarks.fill({-1, 0});
        steps.clear();
        current = 0;
        m_stepOpen = false;
        m_canCoalesce = false;
    }

    void editInsert(Pos pos, const std::string &bytes)
    {
        const Line line = lineOf(pos);
        const Line added = Line(std::count(bytes.begin(), bytes.end(), '\n'));
        const Line moveFrom = atLineStart(pos) ? line : line + 1;
        text.insert(std::size_t(pos), bytes);
        marks.insert(marks.begin() + line + 1, std::size_t(added), ChangeMark::Modified);
        marks[line] = ChangeMark::Modified;
        for (auto &b : bookmarks)
            if (b[0] >= moveFrom)
                b[0] += added;
    }

    void editErase(Pos pos, Pos length)
    {
        const Line line = lineOf(pos);
        const Line removed =
            Line(std::count(text.begin() + pos, text.begin() + pos + length, '\n'));
        const Line gone = atLineStart(pos) ? line : line + 1;
        text.erase(std::size_t(pos), std::size_t(length));
        marks.erase(marks.begin() + line + 1, marks.begin() + line + 1 + removed);
        marks[line] = ChangeMark::Modified;
        for (auto &b : bookmarks) {
            if (b[0] >= line + removed)
                b[0] -= removed;
            else if (b[0] >= gone)
                b = {-1, 0};
        }
    }

    void insert(Pos pos, const std::string &bytes, bool mayCoalesce)
    {
        if (bytes.empty())
            return;
        record({true, pos, bytes, mayCoalesce});
        editInsert(pos, bytes);
        endAction();
    }

    void erase(Pos pos, Pos length, bool mayCoalesce)
    {
        if (length == 0)
            return;
        record({false, pos, text.substr(std::size_t(pos), std::size_t(length)),
                mayCoalesce && length <= 4});
        editErase(pos, length);
        endAction();
    }

    void beginGroup(const CaretState &before)
    {
        if (depth++ == 0) {
            m_groupBefore = before;
            m_stepOpen = false;
        }
    }

    void endGroup(const CaretState &after)
    {
        if (m_stepOpen)
            steps.back().after = after;
        if (--depth == 0)
            closeStep();
    }

    CaretState undo()
    {
        RefStep &step = steps[--current];
        const bool savedSince = step.applied != m_saveGeneration;
        for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) {
            if (it->insert)
                editErase(it->pos, Pos(it->bytes.size()));
            else
                editInsert(it->pos, it->bytes);
        }
        if (!savedSince)
            marks = step.marksBefore;
        m_canCoalesce = false;
        return step.before;
    }

    CaretState redo()
    {
        RefStep &step = steps[current++];
        step.marksBefore = marks;
        for (const RefAction &a : step.actions) {
            if (a.insert)
                editInsert(a.pos, a.bytes);
            else
                editErase(a.pos, Pos(a.bytes.size()));
        }
        step.applied = m_saveGeneration;
        m_canCoalesce = false;
        return step.after;
    }

    void markSaved()
    {
        std::replace(marks.begin(), marks.end(), ChangeMark::Modified, ChangeMark::Saved);
        ++m_saveGeneration;
        m_canCoalesce = false;
    }

    void breakCoalescing() { m_canCoalesce = false; }

    void setMaxUndo(int steps)
    {
        maxUndo = steps;
        trim();
    }

private:
    void record(RefAction action)
    {
        if (current < steps.size()) {
            steps.resize(current);
            m_canCoalesce = false;
        }
        if (!m_stepOpen) {
            RefStep step;
            step.marksBefore = marks;
            step.before = depth > 0 ? m_groupBefore : CaretState();
            step.after = step.before;
            step.applied = m_saveGeneration;
            steps.push_back(step);
            current = steps.size();
            m_stepOpen = true;
        }
        steps.back().actions.push_back(std::move(action));
    }

    void endAction()
    {
        if (depth == 0)
            closeStep();
    }

    static bool continues(const RefAction &a, const RefAction &b)
    {
        if (a.insert != b.insert || !a.mayCoalesce || !b.mayCoalesce)
            return false;
        if (b.insert)
            return b.pos == a.pos + Pos(a.bytes.size());
        return b.pos == a.pos || b.pos + Pos(b.bytes.size()) == a.pos;
    }

    void closeStep()
    {
        if (!m_stepOpen)
            return;
        m_stepOpen = false;
        RefStep &step = steps.back();
        step.coalescable = step.actions.size() == 1 && step.actions[0].mayCoalesce;
        if (step.coalescable && m_canCoalesce && steps.size() >= 2) {
            RefStep &previous = steps[steps.size() - 2];
            if (previous.coalescable && continues(previous.actions.back(), step.actions[0])) {
                previous.actions.push_back(step.actions[0]);
                previous.after = step.after;
                steps.pop_back();
                current = steps.size();
            }
        }
        m_canCoalesce = true;
        trim();
    }

    void trim()
    {
        const std::size_t keep = std::size_t(maxUndo);
        while (steps.size() > keep && current > (m_stepOpen ? 1u : 0u)) {
            steps.pop_front();
            --current;
        }
        if (steps.size() > keep && current < steps.size())
            steps.resize(std::max(keep, current));
    }

    bool m_stepOpen = false;
    bool m_canCoalesce = false;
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
    std::string randomBytes(int maxLength)
    {
        static const char alphabet[] = {'a', 'b', ' ', '\n', '\n', '\r', '\xff', '\xc3', '\0'};
        std::string s(std::size_t(below(maxLength + 1)), 'x');
        for (char &c : s)
            c = alphabet[below(sizeof alphabet)];
        return s;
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
        for (int i = 0; i < Document::BookmarkCount; ++i) {
            const auto b = doc.bookmark(i);
            ASSERT_EQ(b.has_value(), ref.bookmarks[i][0] >= 0) << "step " << step;
            if (b) {
                ASSERT_EQ(*b, (Bookmark{ref.bookmarks[i][0], ref.bookmarks[i][1]}))
                    << "step " << step << " bookmark " << i;
            }
        }
        ASSERT_EQ(doc.canUndo(), ref.current > 0) << "step " << step;
        ASSERT_EQ(doc.canRedo(), ref.current < ref.steps.size()) << "step " << step;
    }

    void run(int steps)
    {
        Document doc;
        Reference ref;
        Pos typing = 0; // where the last typed character went, to make coalescing runs
        int caretCounter = 0;
        for (int step = 0; step < steps; ++step) {
            const int op = below(100);
            const bool big = ref.text.size() > 3000;
            if (op < 25 && !big) {
                const Pos pos = posIn(ref.text);
                const std::string bytes = randomBytes(below(8) == 0 ? 60 : 6);
                doc.insert(pos, bytes);
                ref.insert(pos, bytes, bytes.size() <= 16 && bytes.find('\n') == std::string::npos);
                typing = pos + Pos(bytes.size());
            } else if (op < 40 && !big) {
                typing = std::min<Pos>(typing, Pos(ref.text.size()));
                const std::string ch(1, "ab \xc3"[below(4)]);
                doc.insert(typing, ch);
                ref.insert(typing, ch, true);
                ++typing;
            } else if (op < 50 || (big && op < 60)) {
                const Pos pos = posIn(ref.text);
                const Pos length = std::min<Pos>(below(big ? 400 : 12), Pos(ref.text.size()) - pos);
                doc.erase(pos, length);
                ref.erase(pos, length, true);
            } else if (op < 56) {
                typing = std::min<Pos>(typing, Pos(ref.text.size()));
                const bool backspace = below(2) == 0 && typing > 0;
                const Pos pos = backspace ? typing - 1 : typing;
                const Pos length = std::min<Pos>(1, Pos(ref.text.size()) - pos);
                doc.erase(pos, length);
                ref.erase(pos, length, true);
                typing = pos;
            } else if (op < 60) {
                Pos from = posIn(ref.text);
                Pos to = posIn(ref.text);
                if (to < from)
                    std::swap(from, to);
                const std::string bytes = randomBytes(30);
                doc.replaceRange(from, to, bytes);
                ref.beginGroup(CaretState());
                ref.erase(from, to - from, false);
                ref.insert(from, bytes, false);
                ref.endGroup(CaretState());
            } else if (op == 99) {
                const std::string text = randomBytes(below(2) ? 0 : 300);
                doc.replaceAll(text);
                auto bookmarks = ref.bookmarks;
                ref.beginGroup(CaretState());
                ref.erase(0, Pos(ref.text.size()), false);
                ref.insert(0, text, false);
                ref.endGroup(CaretState());
                for (auto &b : bookmarks)
                    if (b[0] >= Line(ref.marks.size()))
                        b[0] = Line(ref.marks.size()) - 1;
                ref.bookmarks = bookmarks;
            } else if (op < 70 && ref.depth == 0) {
                if (ref.current > 0)
                    ASSERT_EQ(doc.undo(), ref.undo()) << "step " << step;
                else
                    ASSERT_FALSE(doc.undo().has_value());
            } else if (op < 77 && ref.depth == 0) {
                if (ref.current < ref.steps.size())
                    ASSERT_EQ(doc.redo(), ref.redo()) << "step " << step;
                else
                    ASSERT_FALSE(doc.redo().has_value());
            } else if (op < 82 && ref.depth < 3) {
                const CaretState caret{++caretCounter, 1, 0, 0, SelectionMode::Normal};
                doc.beginUndoGroup(caret);
                ref.beginGroup(caret);
            } else if (op < 88 && ref.depth > 0) {
                const CaretState caret{++caretCounter, 2, 0, 0, SelectionMode::Column};
                doc.endUndoGroup(caret);
                ref.endGroup(caret);
            } else if (op < 91) {
                doc.markTextAsSaved();
                ref.markSaved();
            } else if (op < 93) {
                doc.breakUndoCoalescing();
                ref.breakCoalescing();
            } else if (op < 97) {
                const int index = below(Document::BookmarkCount);
                if (below(4) == 0) {
                    doc.clearBookmark(index);
                    ref.bookmarks[index] = {-1, 0};
                } else {
                    const Line line = below(int(ref.marks.size()));
                    doc.setBookmark(index, line, below(5));
                    ref.bookmarks[index] = {line, doc.bookmark(index).value().column};
                }
            } else if (op < 98) {
                const int max = below(40);
                doc.setMaxUndo(max);
                ref.setMaxUndo(max);
            } else if (op == 98 && ref.depth == 0) {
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

TEST(DocumentRandomTest, MatchesPlainStringModel)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        Driver(seed).run(10000);
        if (HasFatalFailure())
            return;
    }
}

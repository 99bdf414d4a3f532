// Document: the text buffer, line state and undo history kept in step, with change listeners.
#include "Document.h"

#include "LineState.h"
#include "TextBuffer.h"
#include "UndoHistory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace syn {

namespace {

// A typed character, or a tab expanded to at most 16 spaces; longer inserts start a new step.
constexpr std::size_t MaxCoalescedInsert = 16;
// One character of up to four UTF-8 bytes, deleted by Del or Backspace.
constexpr Pos MaxCoalescedDelete = 4;
// An insert this large, and at least as large as the text, becomes the storage of the new text.
constexpr Pos MinAdoptedInsert = Pos(1) << 20;

bool insertMayCoalesce(std::string_view bytes)
{
    return bytes.size() <= MaxCoalescedInsert && bytes.find('\n') == std::string_view::npos;
}

} // namespace

class DocumentImpl
{
public:
    TextBuffer buffer;
    LineState lines;
    UndoHistory history;
    std::uint64_t saveGeneration = 0;
    bool emptyLine = false; // an empty text is one empty line, not no line
    std::vector<std::pair<Document::Listener, void *>> listeners;
    Document::EditObserver *observer = nullptr;
    std::uint64_t lastTextName = 0; // names two texts per swap: even before, odd after

    // Tells the observer that [pos, pos + removed) became the buffer's [pos, pos + inserted);
    // `before`, when given, holds the text before the edit.
    void observeSwap(Pos pos, Pos removed, Pos inserted, const TextBuffer *before = nullptr)
    {
        if (observer == nullptr)
            return;
        // The bytes as they lie on either side of the gaps: a copy of a large text here would
        // cost the editor's thread the time and the memory of a second one.
        observer->replacedInPieces(
            pos, before != nullptr ? piecesOf(before->view(), pos, removed) : SplitView{},
            piecesOf(buffer.view(), pos, inserted));
    }
    static SplitView piecesOf(const SplitView &text, Pos pos, Pos length)
    {
        const std::size_t from = std::size_t(pos), to = std::size_t(pos + length);
        const std::size_t split = text.first.size();
        SplitView pieces;
        if (from < split)
            pieces.first = text.first.substr(from, std::min(to, split) - from);
        if (to > split)
            pieces.second =
                text.second.substr(std::max(from, split) - split, to - std::max(from, split));
        return pieces;
    }
    // After the edit: the inserted bytes lie at `pos` in the buffer.
    void observe(Pos pos, Pos removed, std::string_view inserted)
    {
        if (observer == nullptr)
            return;
        const Pos size = Pos(inserted.size());
        if (size >= Document::EditObserver::largeInsert)
            return observer->replacedInPlace(pos, removed, piecesOf(buffer.view(), pos, size));
        observer->replaced(pos, removed, inserted);
    }
    // Before anything changes the buffers or frees one the history holds.
    void aboutToChange()
    {
        if (observer != nullptr)
            observer->beforeChange();
    }
    ~DocumentImpl() { aboutToChange(); }

    TextChange change;
    void notify(Line first, Line removed, Line inserted, TextChange bytes)
    {
        change = bytes;
        for (const auto &[listener, context] : listeners)
            listener(context, first, removed, inserted);
    }

    Pos clampPos(Pos pos) const { return std::clamp<Pos>(pos, 0, buffer.length()); }

    // Inserts and marks the touched lines Modified; returns {line, newlines inserted}.
    std::pair<Line, Line> applyInsert(Pos pos, std::string_view bytes)
    {
        const Line line = buffer.lineOfPos(pos);
        const bool atLineStart = pos == buffer.lineStart(line);
        const Line added = buffer.insert(pos, bytes);
        // Text inserted at a line start pushes that line (and its bookmark) down.
        lines.insertLines(line + 1, added, ChangeMark::Modified, atLineStart ? line : line + 1);
        lines.setMark(line, ChangeMark::Modified);
        return {line, added};
    }

    // Erases and marks the joined line Modified; returns {line, newlines removed}.
    std::pair<Line, Line> applyErase(Pos pos, Pos length)
    {
        const Line first = buffer.lineOfPos(pos);
        const bool fromLineStart = pos == buffer.lineStart(first);
        const Line removed = buffer.erase(pos, length);
        // A line is gone when its bytes and its line end are erased: the lines in between, and
        // the first one when the erase starts at its start. The last line's rest joins the first.
        lines.removeLines(first + 1, removed, fromLineStart ? first : first + 1);
        lines.setMark(first, ChangeMark::Modified);
        return {first, removed};
    }

    // Puts `other` (this text with the `oldLength` bytes at `pos` replaced by `newLength`
    // bytes) in place of the buffer, which goes into `other`, and moves the line marks and
    // bookmarks as erasing the old bytes and inserting the new ones would, or, given the lines a
    // swap that keeps every line changed, marks just those. Returns {line, newlines
    // removed, newlines inserted}.
    std::tuple<Line, Line, Line> applySwap(TextBuffer &other, Pos pos, Pos oldLength, Pos newLength,
                                           const std::vector<Line> &changedLines)
    {
        const Line first = buffer.lineOfPos(pos);
        if (!changedLines.empty()) {
            // Every line stays where it is: only the changed ones get a mark.
            const Line count = buffer.lineOfPos(pos + oldLength) - first + 1;
            std::swap(buffer, other);
            for (const Line changed : changedLines)
                lines.setMark(first + changed, ChangeMark::Modified);
            return {first, count - 1, count - 1};
        }
        const bool atLineStart = pos == buffer.lineStart(first);
        const Line removed = buffer.lineOfPos(pos + oldLength) - first;
        const Line added = other.lineOfPos(pos + newLength) - first;
        std::swap(buffer, other);
        const Line moveFrom = atLineStart ? first : first + 1;
        lines.removeLines(first + 1, removed, moveFrom);
        lines.insertLines(first + 1, added, ChangeMark::Modified, moveFrom);
        lines.setMark(first, ChangeMark::Modified);
        return {first, removed, added};
    }

    // Replaces [pos, pos + length) by `next`, the whole new text, as one action: the old buffer
    // moves into the undo history as it is.
    void recordSwap(Pos pos, Pos length, Pos newLength, TextBuffer &&next,
                    std::vector<Line> changedLines = {})
    {
        aboutToChange(); // each step of a group, too
        const Line first = buffer.lineOfPos(pos);
        const Line count = buffer.lineOfPos(pos + length) - first + 1;
        UndoAction &action =
            history.beginAction(UndoActionType::Swap, pos, length, count, false, saveGeneration);
        action.swapLength = newLength;
        lines.copyMarks(history.marksOf(action), first, count);
        action.swapped = std::make_unique<TextBuffer>(std::move(next));
        action.changedLines = std::move(changedLines);
        action.swapText = lastTextName += 2;
        const auto [line, removed, added] =
            applySwap(*action.swapped, pos, length, newLength, action.changedLines);
        history.endAction();
        notify(line, removed + 1, added + 1,
               {pos, length, newLength, action.swapText, action.swapText + 1});
    }

    // The action of addCaretStep: an insert of nothing.
    static bool isCaretStep(const UndoAction &action)
    {
        return action.type == UndoActionType::Insert && action.length == 0;
    }

    void recordInsert(Pos pos, std::string_view bytes, bool mayCoalesce)
    {
        aboutToChange(); // each step of a group, too
        pos = clampPos(pos);
        if (bytes.empty())
            return;
        UndoAction &action = history.beginAction(UndoActionType::Insert, pos, Pos(bytes.size()), 1,
                                                 mayCoalesce, saveGeneration);
        std::memcpy(history.textOf(action), bytes.data(), bytes.size());
        lines.copyMarks(history.marksOf(action), buffer.lineOfPos(pos), 1);
        const auto [line, added] = applyInsert(pos, bytes);
        history.endAction();
        observe(pos, 0, bytes);
        notify(line, 1, added + 1, {pos, 0, Pos(bytes.size())});
    }

    void recordErase(Pos pos, Pos length, bool mayCoalesce)
    {
        aboutToChange(); // each step of a group, too
        pos = clampPos(pos);
        length = std::clamp<Pos>(length, 0, buffer.length() - pos);
        if (length == 0)
            return;
        const Line first = buffer.lineOfPos(pos);
        const Line count = buffer.lineOfPos(pos + length) - first + 1;
        UndoAction &action =
            history.beginAction(UndoActionType::Remove, pos, length, count,
                                mayCoalesce && length <= MaxCoalescedDelete, saveGeneration);
        buffer.copyRange(history.textOf(action), pos, length);
        lines.copyMarks(history.marksOf(action), first, count);
        const auto [line, removed] = applyErase(pos, length);
        history.endAction();
        observe(pos, length, {});
        notify(line, removed + 1, 1, {pos, length, 0});
    }

    // Puts back the marks an undone action had changed: as recorded when nothing was saved since
    // the step was applied, else Modified (the file on disk holds the undone text).
    void restoreMarks(UndoAction &action, Line first, bool savedSince)
    {
        if (!action.changedLines.empty()) {
            // The other lines of the swap kept their marks.
            const std::uint8_t *marks = history.marksOf(action);
            for (const Line changed : action.changedLines)
                lines.setMark(first + changed,
                              savedSince ? ChangeMark::Modified : ChangeMark(marks[changed]));
        } else if (savedSince)
            lines.setMarks(first, action.marksCount, ChangeMark::Modified);
        else
            lines.restoreMarks(history.marksOf(action), first, action.marksCount);
    }

    void undoAction(UndoAction &action, bool savedSince)
    {
        aboutToChange(); // each step of a group, too
        if (isCaretStep(action))
            return;
        if (action.type == UndoActionType::Swap) {
            const auto [line, removed, added] = applySwap(
                *action.swapped, action.pos, action.swapLength, action.length, action.changedLines);
            restoreMarks(action, line, savedSince);
            observeSwap(action.pos, action.swapLength, action.length, action.swapped.get());
            notify(line, removed + 1, added + 1,
                   {action.pos, action.swapLength, action.length, action.swapText + 1,
                    action.swapText});
        } else if (action.type == UndoActionType::Insert) {
            const auto [line, removed] = applyErase(action.pos, action.length);
            restoreMarks(action, line, savedSince);
            observe(action.pos, action.length, {});
            notify(line, removed + 1, 1, {action.pos, action.length, 0});
        } else {
            const std::string_view text(history.textOf(action), std::size_t(action.length));
            const auto [line, added] = applyInsert(action.pos, text);
            restoreMarks(action, line, savedSince);
            observe(action.pos, 0, text);
            notify(line, 1, added + 1, {action.pos, 0, action.length});
        }
    }

    void redoAction(UndoAction &action)
    {
        aboutToChange(); // each step of a group, too
        if (isCaretStep(action))
            return;
        const Line first = buffer.lineOfPos(action.pos);
        std::uint8_t *marks = history.marksOf(action);
        if (action.changedLines.empty())
            lines.copyMarks(marks, first, action.marksCount);
        for (const Line changed : action.changedLines)
            marks[changed] = std::uint8_t(lines.mark(first + changed));
        if (action.type == UndoActionType::Swap) {
            const auto [line, removed, added] = applySwap(
                *action.swapped, action.pos, action.length, action.swapLength, action.changedLines);
            observeSwap(action.pos, action.length, action.swapLength, action.swapped.get());
            notify(line, removed + 1, added + 1,
                   {action.pos, action.length, action.swapLength, action.swapText,
                    action.swapText + 1});
        } else if (action.type == UndoActionType::Insert) {
            const std::string_view text(history.textOf(action), std::size_t(action.length));
            const auto [line, added] = applyInsert(action.pos, text);
            observe(action.pos, 0, text);
            notify(line, 1, added + 1, {action.pos, 0, action.length});
        } else {
            const auto [line, removed] = applyErase(action.pos, action.length);
            observe(action.pos, action.length, {});
            notify(line, removed + 1, 1, {action.pos, action.length, 0});
        }
    }
};

Document::Document() : m_impl(std::make_unique<DocumentImpl>()) {}

Document::~Document() = default;

void Document::setText(std::string text, bool emptyLine, LineStarts starts)
{
    m_impl->aboutToChange();
    const Line oldLines = m_impl->buffer.lineCount();
    const Pos oldLength = m_impl->buffer.length();
    m_impl->emptyLine = emptyLine && text.empty();
    m_impl->buffer.setText(std::move(text), std::move(starts));
    m_impl->lines.reset(m_impl->buffer.lineCount());
    m_impl->history.clear();
    m_impl->notify(0, oldLines, m_impl->buffer.lineCount(), {0, oldLength, length()});
}

std::string Document::text() const
{
    return m_impl->buffer.text();
}

LineBytes Document::lineBytes(Line line) const
{
    if (line < 0 || line >= lineCount())
        return {};
    const Pos start = lineStart(line);
    return view().slice(start, start + lineLength(line));
}

SplitView Document::view() const
{
    return m_impl->buffer.view();
}

Pos Document::length() const
{
    return m_impl->buffer.length();
}

void Document::prepareEditAt(Pos pos)
{
    m_impl->aboutToChange();
    m_impl->buffer.prepareEditAt(m_impl->clampPos(pos));
}

Pos Document::editPoint() const
{
    return m_impl->buffer.editPoint();
}

Line Document::lineCount() const
{
    return m_impl->buffer.lineCount();
}

Line Document::fileLineCount() const
{
    return length() == 0 && !m_impl->emptyLine ? 0 : lineCount();
}

Pos Document::lineStart(Line line) const
{
    return m_impl->buffer.lineStart(std::clamp<Line>(line, 0, lineCount()));
}

Pos Document::lineLength(Line line) const
{
    if (line < 0 || line >= lineCount())
        return 0;
    return m_impl->buffer.lineStart(line + 1) - m_impl->buffer.lineStart(line) - 1;
}

std::string Document::lineText(Line line) const
{
    if (line < 0 || line >= lineCount())
        return {};
    return m_impl->buffer.range(m_impl->buffer.lineStart(line), lineLength(line));
}

Line Document::lineOfPos(Pos pos) const
{
    return m_impl->buffer.lineOfPos(pos);
}

Line Document::firstLineLongerThan(Line from, Pos bytes) const
{
    return m_impl->buffer.firstLineLongerThan(std::max<Line>(from, 0), bytes);
}

char Document::charAt(Pos pos) const
{
    return m_impl->buffer.charAt(pos);
}

void Document::insert(Pos pos, std::string_view bytes)
{
    m_impl->aboutToChange();
    m_impl->recordInsert(pos, bytes, insertMayCoalesce(bytes));
}

void Document::insertOwned(Pos pos, std::string &&bytes)
{
    m_impl->aboutToChange();
    TextBuffer &buffer = m_impl->buffer;
    const Pos inserted = Pos(bytes.size());
    if (inserted < MinAdoptedInsert || inserted < buffer.length())
        return insert(pos, std::string_view(bytes));
    // The text around the insert is copied into the string's own storage (moving the inserted
    // bytes up in place), which becomes the new buffer: one swap, so that neither this nor its
    // undo and redo copy the inserted bytes.
    pos = m_impl->clampPos(pos);
    const Pos length = buffer.length();
    bytes.resize(std::size_t(inserted + length));
    char *const data = bytes.data();
    std::memmove(data + pos, data, std::size_t(inserted));
    buffer.copyRange(data, 0, pos);
    buffer.copyRange(data + pos + inserted, pos, length - pos);
    TextBuffer next;
    next.setText(std::move(bytes));
    m_impl->recordSwap(pos, 0, inserted, std::move(next));
    m_impl->observeSwap(pos, 0, inserted);
}

void Document::erase(Pos pos, Pos length)
{
    m_impl->aboutToChange();
    m_impl->recordErase(pos, length, true);
}

void Document::replaceRange(Pos from, Pos to, std::string_view bytes)
{
    m_impl->aboutToChange();
    from = m_impl->clampPos(from);
    to = m_impl->clampPos(to);
    if (to < from)
        std::swap(from, to);
    TextBuffer &buffer = m_impl->buffer;
    m_impl->history.beginGroup(nullptr);
    if (2 * (to - from) >= buffer.length() && to > from) {
        // Most of the text goes: copying it into a new buffer once beats erasing and inserting
        // through the gap and the undo scrap, and undo and redo then copy nothing.
        m_impl->recordSwap(from, to - from, Pos(bytes.size()),
                           buffer.spliced(from, to - from, bytes));
        m_impl->observe(from, to - from, bytes);
    } else {
        m_impl->recordErase(from, to - from, false);
        m_impl->recordInsert(from, bytes, false);
    }
    m_impl->history.endGroup(nullptr);
}

void Document::replaceRanges(std::span<const TextRange> ranges, std::string_view bytes,
                             SpliceStorage *prepared)
{
    m_impl->aboutToChange();
    if (ranges.empty())
        return;
    TextBuffer &buffer = m_impl->buffer;
    const Pos from = ranges.front().begin;
    const Pos to = ranges.back().end;
    std::vector<Line> changedLines;
    TextBuffer next = buffer.splicedEach(ranges, bytes, prepared, &changedLines);
    const Pos newLength = to - from + next.length() - buffer.length();
    if (next.lineCount() == buffer.lineCount() && bytes.find('\n') == std::string_view::npos) {
        // No range held a line end either: each lies within one line, counted from the first.
        const Line first = changedLines.front();
        for (Line &line : changedLines)
            line -= first;
    } else {
        changedLines.clear();
    }
    m_impl->history.beginGroup(nullptr);
    m_impl->recordSwap(from, to - from, newLength, std::move(next), std::move(changedLines));
    m_impl->history.endGroup(nullptr);
    if (m_impl->observer != nullptr)
        m_impl->observer->replacedEach(ranges, bytes);
}

void Document::beginUndoGroup(const CaretState &before)
{
    m_impl->history.beginGroup(&before);
}

void Document::endUndoGroup(const CaretState &after)
{
    m_impl->history.endGroup(&after);
}

void Document::breakUndoCoalescing()
{
    m_impl->history.breakCoalescing();
}

void Document::addCaretStep()
{
    m_impl->aboutToChange();
    m_impl->history.beginAction(UndoActionType::Insert, 0, 0, 0, false, m_impl->saveGeneration);
    m_impl->history.endAction();
}

bool Document::canUndo() const
{
    return m_impl->history.canUndo();
}

bool Document::canRedo() const
{
    return m_impl->history.canRedo();
}

std::optional<CaretState> Document::undo()
{
    m_impl->aboutToChange();
    UndoHistory &history = m_impl->history;
    if (!history.canUndo())
        return std::nullopt;
    const std::size_t index = history.current() - 1;
    UndoStep &step = history.undoStep();
    const bool savedSince = step.applied != m_impl->saveGeneration;
    for (std::size_t i = history.endActionOf(index); i-- > history.firstActionOf(index);)
        m_impl->undoAction(history.action(i), savedSince);
    const CaretState before = step.before;
    history.undone();
    return before;
}

std::optional<CaretState> Document::redo()
{
    m_impl->aboutToChange();
    UndoHistory &history = m_impl->history;
    if (!history.canRedo())
        return std::nullopt;
    const std::size_t index = history.current();
    UndoStep &step = history.redoStep();
    for (std::size_t i = history.firstActionOf(index); i < history.endActionOf(index); ++i)
        m_impl->redoAction(history.action(i));
    step.applied = m_impl->saveGeneration;
    const CaretState after = step.after;
    history.redone();
    return after;
}

void Document::setMaxUndo(int steps)
{
    m_impl->aboutToChange();
    m_impl->history.setMaxUndo(steps);
}

ChangeMark Document::changeMark(Line line) const
{
    if (line < 0 || line >= lineCount())
        return ChangeMark::None;
    return m_impl->lines.mark(line);
}

bool Document::hasModifiedLines() const
{
    return m_impl->lines.modifiedCount() > 0;
}

void Document::markTextAsSaved()
{
    m_impl->lines.markSaved();
    ++m_impl->saveGeneration;
    m_impl->history.breakCoalescing();
}

std::optional<Bookmark> Document::bookmark(int index) const
{
    return m_impl->lines.bookmark(index);
}

void Document::setBookmark(int index, Line line, std::int64_t column)
{
    m_impl->lines.setBookmark(index, line, column);
}

void Document::clearBookmark(int index)
{
    m_impl->lines.clearBookmark(index);
}

void Document::addListener(Listener listener, void *context)
{
    m_impl->listeners.emplace_back(listener, context);
}

TextChange Document::lastChange() const
{
    return m_impl->change;
}

void Document::removeListener(Listener listener, void *context)
{
    std::erase(m_impl->listeners, std::make_pair(listener, context));
}

void Document::EditObserver::replacedInPieces(Pos pos, SplitView removed, SplitView inserted)
{
    replacedInPlace(pos, removed.size(), inserted);
}

void Document::EditObserver::replacedInPlace(Pos pos, Pos removed, SplitView inserted)
{
    std::string bytes;
    bytes.reserve(std::size_t(inserted.size()));
    bytes.append(inserted.first).append(inserted.second);
    replaced(pos, removed, bytes);
}

void Document::setEditObserver(EditObserver *observer)
{
    m_impl->aboutToChange();
    m_impl->observer = observer;
}

bool Document::check() const
{
    const DocumentImpl &d = *m_impl;
    if (!d.buffer.check() || !d.history.check() || d.lines.lines() != d.buffer.lineCount())
        return false;
    if (!d.lines.check())
        return false;
    for (int i = 0; i < BookmarkCount; ++i) {
        const auto b = d.lines.bookmark(i);
        if (b && (b->line >= d.buffer.lineCount() || b->column < 0))
            return false;
    }
    return true;
}

} // namespace syn

// UndoHistory: recording, grouping, coalescing and capping of undo steps.
#include "UndoHistory.h"

#include <algorithm>

namespace syn {

namespace {

// Erases a dead prefix of a scrap once it is more than half of it, so dropping old steps costs
// amortised O(1) per byte.
template <typename Container> void compactFront(Container &scrap, Pos &base, Pos liveFrom)
{
    const Pos dead = liveFrom - base;
    if (dead > 0 && dead * 2 >= Pos(scrap.size())) {
        scrap.erase(scrap.begin(), scrap.begin() + dead);
        base = liveFrom;
    }
}

bool continues(const UndoAction &previous, const UndoAction &next)
{
    if (previous.type != next.type || !previous.mayCoalesce || !next.mayCoalesce)
        return false;
    if (next.type == UndoActionType::Insert)
        return next.pos == previous.pos + previous.length;
    return next.pos == previous.pos || next.pos + next.length == previous.pos;
}

} // namespace

UndoHistory::UndoHistory(int maxUndo) : m_maxUndo(std::max(maxUndo, 0)) {}

void UndoHistory::clear()
{
    m_steps.clear();
    m_actions.clear();
    m_actionBase = 0;
    m_text.clear();
    m_text.shrink_to_fit();
    m_textBase = 0;
    m_marks.clear();
    m_marks.shrink_to_fit();
    m_marksBase = 0;
    m_current = 0;
    m_stepOpen = false;
    m_canCoalesce = false;
}

void UndoHistory::setMaxUndo(int steps)
{
    m_maxUndo = std::max(steps, 0);
    trimToMax();
}

void UndoHistory::beginGroup(const CaretState *before)
{
    if (m_depth++ == 0) {
        m_groupBefore = before ? *before : CaretState();
        m_stepOpen = false;
    }
}

void UndoHistory::endGroup(const CaretState *after)
{
    if (m_depth == 0)
        return;
    if (m_stepOpen && after)
        m_steps[m_current - 1].after = *after;
    if (--m_depth == 0)
        closeStep();
}

UndoAction &UndoHistory::beginAction(UndoActionType type, Pos pos, Pos length, Line marksCount,
                                     bool mayCoalesce, std::uint64_t saveGeneration)
{
    truncateRedo();
    if (!m_stepOpen) {
        UndoStep step;
        step.firstAction = m_actionBase + m_actions.size();
        step.before = m_depth > 0 ? m_groupBefore : CaretState();
        step.after = step.before;
        step.applied = saveGeneration;
        m_steps.push_back(step);
        m_current = m_steps.size();
        m_stepOpen = true;
    }
    const Pos textOffset = m_textBase + Pos(m_text.size());
    const Pos marksOffset = m_marksBase + Pos(m_marks.size());
    if (type != UndoActionType::Swap)
        m_text.resize(m_text.size() + std::size_t(length));
    m_marks.resize(m_marks.size() + std::size_t(marksCount));
    UndoAction &action = m_actions.emplace_back();
    action.type = type;
    action.mayCoalesce = mayCoalesce;
    action.pos = pos;
    action.length = length;
    action.textOffset = textOffset;
    action.marksOffset = marksOffset;
    action.marksCount = marksCount;
    return action;
}

void UndoHistory::endAction()
{
    if (m_depth == 0)
        closeStep();
}

char *UndoHistory::textOf(const UndoAction &action)
{
    return m_text.data() + (action.textOffset - m_textBase);
}

std::uint8_t *UndoHistory::marksOf(const UndoAction &action)
{
    return m_marks.data() + (action.marksOffset - m_marksBase);
}

std::size_t UndoHistory::firstActionOf(std::size_t stepIndex) const
{
    return m_steps[stepIndex].firstAction;
}

std::size_t UndoHistory::endActionOf(std::size_t stepIndex) const
{
    return stepIndex + 1 < m_steps.size() ? m_steps[stepIndex + 1].firstAction
                                          : m_actionBase + m_actions.size();
}

void UndoHistory::undone()
{
    --m_current;
    m_stepOpen = false;
    m_canCoalesce = false;
}

void UndoHistory::redone()
{
    ++m_current;
    m_stepOpen = false;
    m_canCoalesce = false;
}

void UndoHistory::closeStep()
{
    if (!m_stepOpen)
        return;
    m_stepOpen = false;
    const std::size_t index = m_current - 1;
    UndoStep &step = m_steps[index];
    const bool single = endActionOf(index) - step.firstAction == 1;
    step.coalescable = single && action(step.firstAction).mayCoalesce;
    if (step.coalescable && m_canCoalesce && index > 0 && m_steps[index - 1].coalescable &&
        continues(action(step.firstAction - 1), action(step.firstAction))) {
        m_steps[index - 1].after = step.after;
        m_steps.pop_back();
        m_current = m_steps.size();
    }
    m_canCoalesce = true;
    trimToMax();
}

void UndoHistory::truncateRedo()
{
    if (m_current < m_steps.size()) {
        dropFrom(m_current);
        m_canCoalesce = false;
    }
}

void UndoHistory::dropFrom(std::size_t stepIndex)
{
    const std::size_t firstAction = m_steps[stepIndex].firstAction;
    const UndoAction &first = action(firstAction);
    m_text.resize(std::size_t(first.textOffset - m_textBase));
    m_marks.resize(std::size_t(first.marksOffset - m_marksBase));
    m_actions.resize(firstAction - m_actionBase);
    m_steps.resize(stepIndex);
    m_current = std::min(m_current, m_steps.size());
}

void UndoHistory::dropOldest()
{
    const std::size_t end = endActionOf(0);
    m_steps.pop_front();
    m_actions.erase(m_actions.begin(), m_actions.begin() + std::ptrdiff_t(end - m_actionBase));
    m_actionBase = end;
    if (m_current > 0)
        --m_current;
    if (m_actions.empty()) {
        m_textBase += Pos(m_text.size());
        m_text.clear();
        m_marksBase += Pos(m_marks.size());
        m_marks.clear();
        return;
    }
    compactFront(m_text, m_textBase, m_actions.front().textOffset);
    compactFront(m_marks, m_marksBase, m_actions.front().marksOffset);
}

void UndoHistory::trimToMax()
{
    // The step of an open group is never dropped: its actions are still being recorded.
    const std::size_t keep = std::size_t(m_maxUndo);
    while (m_steps.size() > keep && m_current > (m_stepOpen ? 1u : 0u))
        dropOldest();
    if (m_steps.size() > keep && m_current < m_steps.size())
        dropFrom(std::max(keep, m_current));
}

bool UndoHistory::check() const
{
    if (m_current > m_steps.size() || m_depth < 0)
        return false;
    std::size_t previous = m_actionBase;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        if (m_steps[i].firstAction < previous ||
            m_steps[i].firstAction >= m_actionBase + m_actions.size())
            return false;
        previous = m_steps[i].firstAction + 1;
    }
    if (!m_steps.empty() && m_steps.front().firstAction != m_actionBase)
        return false;
    if (m_steps.empty() && !m_actions.empty())
        return false;
    Pos text = m_textBase + Pos(m_text.size());
    Pos marks = m_marksBase + Pos(m_marks.size());
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it) {
        const bool swap = it->type == UndoActionType::Swap;
        if (swap != bool(it->swapped))
            return false;
        if (it->textOffset + (swap ? 0 : it->length) != text ||
            it->marksOffset + it->marksCount != marks)
            return false;
        text = it->textOffset;
        marks = it->marksOffset;
    }
    return text >= m_textBase && marks >= m_marksBase;
}

} // namespace syn

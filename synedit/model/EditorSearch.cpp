// Editor::searchReplace: find the next match from the caret, or replace all in one edit.
#include "EditorImpl.h"
#include "Search.h"

namespace syn {

std::int64_t Editor::searchReplace(std::string_view search, std::string_view replacement,
                                   std::uint32_t options)
{
    CommandScope scope(*m_impl);
    auto &d = *m_impl;
    LineMatcher matcher(search);
    if (matcher.empty())
        return 0;
    const Pos from = d.posOf(d.sel.caret);
    if (!(options & ssoReplaceAll)) {
        const std::optional<ByteRange> match = findNext(d.doc, from, matcher);
        if (!match)
            return 0;
        d.setSelection(d.pointOf(match->begin), d.pointOf(match->end), SelectionMode::Normal);
        return 1;
    }
    const ReplacePlan plan = planReplaceAll(d.doc, from, matcher, replacement);
    if (plan.count == 0)
        return 0;
    {
        // One replacement of the whole span: a single undo step, however many matches.
        EditScope edit(d, false);
        d.doc.breakUndoCoalescing();
        d.doc.replaceRange(plan.span.begin, plan.span.end, plan.text);
        d.setSelection(d.pointOf(plan.last.begin), d.pointOf(plan.last.end), SelectionMode::Normal);
        d.doc.breakUndoCoalescing();
    }
    return plan.count;
}

} // namespace syn

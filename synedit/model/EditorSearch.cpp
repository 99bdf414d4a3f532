// searchReplace: find the next match from the caret, or replace all in one edit.
#include "EditContext.h"
#include "Search.h"
#include "SpliceStorage.h"
#include "TextBuffer.h"

#include <algorithm>

namespace syn {

std::int64_t searchReplace(EditContext &d, std::string_view search, std::string_view replacement,
                           std::uint32_t options)
{
    LineMatcher matcher(search);
    if (matcher.empty())
        return 0;
    const Pos from = d.posOf(d.sel().caret);
    if (!(options & ssoReplaceAll)) {
        const std::optional<TextRange> match = findNext(d.doc(), from, matcher);
        if (!match)
            return 0;
        d.setSelection(d.pointOf(match->begin), d.pointOf(match->end), SelectionMode::Normal);
        return 1;
    }
    // The new text's storage is faulted in on the second core while the matches are sought.
    // It is sized for the text as long as now, or as long as it would be if every stretch of
    // the search text's length became the replacement.
    const Pos length = d.doc().length();
    const Pos longest = replacement.size() <= search.size()
                            ? length
                            : std::min(2 * length, length / std::max<Pos>(1, Pos(search.size())) *
                                                       Pos(replacement.size()));
    SpliceStorage storage(std::size_t(TextBuffer::spliceCapacity(std::max(length, longest))),
                          std::size_t(TextBuffer::spliceCapacity(length)));
    const std::vector<TextRange> matches = planReplaceAll(d.doc(), from, matcher);
    if (matches.empty())
        return 0;
    {
        // All matches in one pass and one undo step; lines without a match keep their marks.
        EditScope edit(d);
        d.breakUndoCoalescing();
        d.replaceRanges(matches, replacement, &storage);
        Pos shift = 0; // how far the last match moved
        for (std::size_t i = 0; i + 1 < matches.size(); ++i)
            shift += Pos(replacement.size()) - (matches[i].end - matches[i].begin);
        const Pos last = matches.back().begin + shift;
        d.setSelection(d.pointOf(last), d.pointOf(last + Pos(replacement.size())),
                       SelectionMode::Normal);
        d.breakUndoCoalescing();
    }
    return std::int64_t(matches.size());
}

} // namespace syn

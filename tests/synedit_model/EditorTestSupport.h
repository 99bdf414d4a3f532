// Editor test helpers: a text with markers sets up caret and selection, and the editor's state
// renders back into the same notation.
#pragma once

#include "Editor.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace edtest {

// '|' marks the caret and '^' the anchor of a selection (in the editor's current selection
// mode). '~' right before a marker stands for one column of empty space behind the line's end.
inline void load(syn::Editor &editor, std::string_view marked)
{
    struct Mark
    {
        syn::Pos byte = -1;
        std::int64_t extra = 0;
    };
    std::string text;
    Mark caret, anchor;
    std::int64_t tildes = 0;
    for (const char c : marked) {
        if (c == '~') {
            ++tildes;
            continue;
        }
        if (c == '|' || c == '^')
            (c == '|' ? caret : anchor) = {static_cast<syn::Pos>(text.size()), tildes};
        else
            text.push_back(c);
        tildes = 0;
    }
    editor.setText(text);
    const syn::Document &doc = editor.document();
    auto point = [&](const Mark &m) {
        const syn::Line y = doc.lineOfPos(m.byte);
        const syn::Pos inLine = m.byte - doc.lineStart(y);
        return syn::Point{y, editor.byteToColumn(y, inLine) + m.extra};
    };
    if (caret.byte < 0)
        caret.byte = 0;
    if (anchor.byte >= 0)
        editor.setBlock(point(anchor), point(caret));
    else
        editor.setCaret(point(caret));
}

// The text with '|' at the caret and, for a selection in the normal mode, '^' at its anchor;
// empty space behind a line's end up to a marker shows as '~'.
inline std::string render(const syn::Editor &editor)
{
    const syn::Document &doc = editor.document();
    std::optional<syn::Point> anchor;
    if (editor.selAvail() && editor.selectionMode() == syn::SelectionMode::Normal)
        anchor = editor.caret() == editor.blockEnd() ? editor.blockBegin() : editor.blockEnd();
    std::string out;
    for (syn::Line y = 0; y < doc.lineCount(); ++y) {
        std::string s = doc.lineText(y);
        struct Put
        {
            std::int64_t byte;
            char marker;
        };
        Put puts[2];
        int count = 0;
        if (editor.caret().line == y)
            puts[count++] = {editor.columnToByte(y, editor.caret().column), '|'};
        if (anchor && anchor->line == y)
            puts[count++] = {editor.columnToByte(y, anchor->column), '^'};
        std::sort(puts, puts + count, [](const Put &a, const Put &b) { return a.byte > b.byte; });
        for (int i = 0; i < count; ++i) {
            const auto size = static_cast<std::int64_t>(s.size());
            if (puts[i].byte > size)
                s.append(static_cast<std::size_t>(puts[i].byte - size), '~');
            s.insert(static_cast<std::size_t>(puts[i].byte), 1, puts[i].marker);
        }
        if (y > 0)
            out.push_back('\n');
        out += s;
    }
    return out;
}

inline void run(syn::Editor &editor, std::initializer_list<syn::Command> commands)
{
    for (const syn::Command c : commands)
        editor.executeCommand(c);
}

} // namespace edtest

// Fuzz target: editor command sequences, with the model's invariants checked after every step
// and the whole sequence undone and redone at the end.
#include "Columns.h"
#include "Editor.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "KeyTable.h"
#include "Search.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

using syn::Command;
using syn::Editor;
using syn::Point;

constexpr std::string_view typed = "a|b|Z|0|7| |  |\t|(|)|[|]|{|}|'|\"|ä|漢|😀|é|_|.|#|$|x|ß|İ";
constexpr std::string_view pasted =
    "a|b|c| |\t|\n|\n|\r\n|(|)|'|\"|ä|漢|\xFF|\xC3|\xE2\x82|word|  x  |\n\n";
constexpr std::string_view searched = "a|b|ab|A|ä|Ä|ß|ẞ|İ|i|'|(| |x|k|K";

constexpr syn::Key keys[] = {
    syn::Key::Backspace, syn::Key::Tab,     syn::Key::Enter,  syn::Key::PageUp, syn::Key::PageDown,
    syn::Key::End,       syn::Key::Home,    syn::Key::Left,   syn::Key::Up,     syn::Key::Right,
    syn::Key::Down,      syn::Key::Execute, syn::Key::Insert, syn::Key::Delete, syn::Key::D0,
    syn::Key::D5,        syn::Key::D9,      syn::Key::A,      syn::Key::B,      syn::Key::C,
    syn::Key::I,         syn::Key::L,       syn::Key::M,      syn::Key::N,      syn::Key::S,
    syn::Key::T,         syn::Key::U,       syn::Key::V,      syn::Key::X,      syn::Key::Y,
    syn::Key::Z,
};

std::string show(Point p)
{
    return "(" + std::to_string(p.line) + "," + std::to_string(p.column) + ")";
}

bool before(Point a, Point b)
{
    return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

// Byte offset in the document of a point (virtual space maps to the line's end).
syn::Pos offsetOf(const Editor &editor, Point p)
{
    const syn::Document &doc = editor.document();
    const syn::Line line = p.line;
    const std::int64_t byte = std::min(editor.columnToByte(line, p.column), doc.lineLength(line));
    return doc.lineStart(line) + byte;
}

void checkEditor(const Editor &editor, const std::string &step)
{
    const syn::Document &doc = editor.document();
    FUZZ_CHECK(doc.check(), step);
    const syn::Line lines = doc.lineCount();
    const Point caret = editor.caret();
    FUZZ_CHECK(caret.line >= 0 && caret.line < lines, step + ": caret line " + show(caret));
    FUZZ_CHECK(caret.column >= 0 && caret.column <= editor.maxColumn(),
               step + ": caret " + show(caret));
    FUZZ_CHECK(syn::snapColumn(doc.lineText(caret.line), caret.column) == caret.column,
               step + ": caret on the second cell of a wide character " + show(caret));

    const Point begin = editor.blockBegin();
    const Point end = editor.blockEnd();
    FUZZ_CHECK(before(begin, end), step + ": block " + show(begin) + " after " + show(end));
    FUZZ_CHECK(begin.line >= 0 && end.line < lines && begin.column >= 0 && end.column >= 0,
               step + ": block " + show(begin) + ".." + show(end));
    if (editor.selAvail() && editor.selectionMode() == syn::SelectionMode::Normal) {
        const syn::Pos from = offsetOf(editor, begin);
        const syn::Pos to = offsetOf(editor, end);
        FUZZ_CHECK(editor.selText() == doc.text().substr(std::size_t(from), std::size_t(to - from)),
                   step + ": selected text of " + show(begin) + ".." + show(end));
    }
    FUZZ_CHECK(editor.topLine() >= 0 && editor.topLine() < lines,
               step + ": top line " + std::to_string(editor.topLine()));
    FUZZ_CHECK(editor.leftChar() >= 0 && editor.leftChar() <= editor.maxColumn(),
               step + ": left char " + std::to_string(editor.leftChar()));
}

// Replace-all of a pattern of ASCII bytes the slow way: ASCII case folding, from byte `from` on,
// going on behind each match; a pattern without line end matches within lines by itself.
// Returns the number of matches and the new text.
std::pair<std::int64_t, std::string> naiveReplaceAll(const std::string &text, syn::Pos from,
                                                     const std::string &pattern,
                                                     const std::string &replacement)
{
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    auto matchesAt = [&](std::size_t i) {
        for (std::size_t k = 0; k < pattern.size(); ++k)
            if (fold(text[i + k]) != fold(pattern[k]))
                return false;
        return true;
    };
    std::int64_t count = 0;
    std::string out = text.substr(0, std::size_t(from));
    for (std::size_t i = std::size_t(from); i < text.size();) {
        if (i + pattern.size() <= text.size() && matchesAt(i)) {
            out += replacement;
            i += pattern.size();
            ++count;
        } else {
            out += text[i++];
        }
    }
    return {count, out};
}

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
}

Point randomPoint(fuzz::Input &in, const Editor &editor)
{
    const auto lines = std::uint32_t(editor.document().lineCount());
    const std::int64_t column = std::int64_t(in.below(48)) - 3;
    return {std::int64_t(in.below(lines + 4)) - 2, column};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    Editor editor;
    editor.document().setMaxUndo(1 << 20);
    const std::string initial = in.bytes(in.below(96));
    editor.setText(initial);
    editor.setWindowSize(in.below(12), in.below(40));
    int notifications = 0;
    editor.setStatusCallback([&notifications](std::uint32_t) { ++notifications; });

    checkEditor(editor, "start");
    for (int stepNumber = 0; !in.empty(); ++stepNumber) {
        const std::uint32_t op = in.below(26);
        std::string step = "step " + std::to_string(stepNumber) + " op " + std::to_string(op);
        notifications = 0;
        switch (op) {
        case 0:
        case 1: {
            const auto table = syn::defaultKeyTable();
            const syn::KeyBinding &row = table[in.below(std::uint32_t(table.size()))];
            step += " " + std::string(syn::commandName(row.command));
            editor.handleKey(row.key, row.mods);
            break;
        }
        case 2:
            editor.handleKey(keys[in.below(std::size(keys))], syn::Mods(in.below(8)));
            break;
        case 3: {
            const auto command = Command(in.below(syn::CommandCount));
            step += " " + std::string(syn::commandName(command));
            editor.executeCommand(command);
            break;
        }
        case 4:
        case 5:
        case 6:
            editor.typeText(in.text(typed, 4));
            break;
        case 7: {
            const bool column = in.flag();
            editor.paste(in.text(pasted, 8), column);
            break;
        }
        case 8:
            editor.setCaret(randomPoint(in, editor));
            break;
        case 9: {
            const Point anchor = randomPoint(in, editor);
            editor.setBlock(anchor, randomPoint(in, editor));
            break;
        }
        case 10:
            editor.setSelectionMode(syn::SelectionMode(in.below(3)));
            break;
        case 11:
            editor.selectAll();
            break;
        case 12:
            editor.selectWordAt(randomPoint(in, editor));
            break;
        case 13:
            editor.selectLineAt(
                std::int64_t(in.below(std::uint32_t(editor.document().lineCount()) + 2)) - 1);
            break;
        case 14:
            editor.setSelText(in.text(pasted, 6));
            break;
        case 15: {
            const std::string pattern = in.text(searched, 3);
            const std::int64_t found = editor.searchReplace(pattern, in.text(typed, 2), 0);
            FUZZ_CHECK(found == 0 || found == 1, step + ": find returned " + std::to_string(found));
            if (found == 1)
                FUZZ_CHECK(syn::foldCase(editor.selText()) == syn::foldCase(pattern),
                           step + ": found \"" + editor.selText() + "\" for \"" + pattern + "\"");
            break;
        }
        case 16: {
            const std::string pattern = in.text(searched, 3);
            const std::string replacement = in.text(searched, 3);
            const std::string text = editor.document().text();
            const syn::Pos from = offsetOf(editor, editor.caret());
            const std::int64_t replaced =
                editor.searchReplace(pattern, replacement, syn::ssoReplaceAll);
            FUZZ_CHECK(replaced >= 0, step);
            // ASCII patterns take the one-pass scan; only the Kelvin sign folds onto one of them.
            const bool kelvin = text.find("\xE2\x84\xAA") != std::string::npos &&
                                pattern.find_first_of("kK") != std::string::npos;
            if (!pattern.empty() && isAscii(pattern) && !kelvin) {
                const auto [count, expected] = naiveReplaceAll(text, from, pattern, replacement);
                FUZZ_CHECK(replaced == count && editor.document().text() == expected,
                           step + ": replaced " + std::to_string(replaced) + " of \"" + pattern +
                               "\", expected " + std::to_string(count));
            }
            break;
        }
        case 17:
        case 18:
            editor.executeCommand(op == 17 ? Command::ecUndo : Command::ecRedo);
            break;
        case 19: {
            bool column = false;
            const std::string before = editor.copyText(&column);
            const std::string cut = editor.cutText(&column);
            FUZZ_CHECK(before == cut, step + ": cut text differs from copied text");
            FUZZ_CHECK(!editor.selAvail(), step + ": selection left after cut");
            break;
        }
        case 20:
            editor.markTextAsSaved();
            for (syn::Line line = 0; line < editor.document().lineCount(); ++line)
                FUZZ_CHECK(editor.document().changeMark(line) != syn::ChangeMark::Modified,
                           step + ": line " + std::to_string(line) + " still modified");
            break;
        case 21:
            editor.setWindowSize(in.below(12), in.below(40));
            break;
        case 22:
            editor.setTopLine(
                std::int64_t(in.below(std::uint32_t(editor.document().lineCount()) + 3)) - 2);
            break;
        case 23:
            editor.setLeftChar(std::int64_t(in.below(80)) - 2);
            break;
        case 24:
            editor.setFocused(in.flag());
            break;
        default: {
            const Point p = randomPoint(in, editor);
            const syn::Line y = std::clamp<syn::Line>(p.line, 0, editor.document().lineCount() - 1);
            const std::int64_t byte = editor.columnToByte(y, std::max<std::int64_t>(p.column, 0));
            FUZZ_CHECK(byte >= 0, step);
            break;
        }
        }
        FUZZ_CHECK(notifications <= 1, step + ": " + std::to_string(notifications) +
                                           " status notifications for one command");
        checkEditor(editor, step);
    }

    // Every step undone gives the start text back exactly; redone, the newest text.
    int redos = 0;
    while (editor.document().canRedo()) {
        editor.executeCommand(Command::ecRedo);
        checkEditor(editor, "pending redo " + std::to_string(redos));
        FUZZ_CHECK(++redos < 1 << 20, "redo does not end");
    }
    const std::string newest = editor.document().text();
    int undos = 0;
    while (editor.document().canUndo()) {
        editor.executeCommand(Command::ecUndo);
        checkEditor(editor, "undo " + std::to_string(undos));
        FUZZ_CHECK(++undos < 1 << 20, "undo does not end");
    }
    FUZZ_CHECK(editor.document().text() == initial, "undo back to the start");
    while (editor.document().canRedo()) {
        editor.executeCommand(Command::ecRedo);
        checkEditor(editor, "redo " + std::to_string(undos));
        FUZZ_CHECK(--undos >= 0, "more redo steps than undo steps");
    }
    FUZZ_CHECK(undos == 0, std::to_string(undos) + " undo steps not redone");
    FUZZ_CHECK(editor.document().text() == newest, "redo back to the newest text");
    return 0;
}

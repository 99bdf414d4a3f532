// Long random runs of keys, typing, pastes, selections in all modes, search, replace-all, undo
// and redo on one editor, checked after every step: caret and selection within their limits,
// line index and longest-line limit against the text, change marks of edited lines, and undo
// and redo restoring exactly.
#include "Columns.h"
#include "Editor.h"
#include "KeyTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace syn;

// The lines of `text`, as views into it.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

std::string withoutTrailingBlanks(std::string_view text)
{
    std::string out;
    const std::vector<std::string_view> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t end = lines[i].find_last_not_of(" \t");
        if (i > 0)
            out.push_back('\n');
        out.append(lines[i].substr(0, end == std::string_view::npos ? 0 : end + 1));
    }
    return out;
}

class RandomRun
{
public:
    explicit RandomRun(std::uint32_t seed) : m_rng(seed) {}

    // Runs `steps` steps in episodes; each ends by undoing everything and redoing it.
    void run(long steps)
    {
        while (steps > 0 && !::testing::Test::HasFailure()) {
            const long length = std::min<long>(steps, pick(50, 400));
            episode(length);
            steps -= length;
        }
    }

private:
    std::mt19937 m_rng;
    Editor m_editor;
    std::vector<std::string> m_log; // actions of the current episode
    std::set<std::string> m_seen;   // texts the episode has passed through
    std::uint32_t m_changes = 0;
    std::string m_context; // shown with the trace while a check runs
    long m_checks = 0;
    bool m_anywhere = false; // the step may edit any line (replace-all)
    bool m_downward = false; // the step may edit lines below the selection (a column block)
    // Blanks typed at the end of the caret's line widen the caret's limit while it stays there;
    // they end at a column the caret reached since the text or the caret's line last changed
    // (after undo and redo: at the caret).
    std::int64_t m_heldBound = 0;

    long pick(long low, long high) { return std::uniform_int_distribution<long>(low, high)(m_rng); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    std::string randomText(int maxChars, bool lineBreaks)
    {
        static const char *const pieces[] = {
            "a",        "b", "A",    "B", " ",        " ",        "\t",
            ".",        "(", ")",    "_", "\xC3\xA4", "\xC3\x84", "\xE6\x97\xA5",
            "\xC4\xB0", "i", "\xFF", "x", "ab",       "  "};
        std::string out;
        const long count = pick(0, maxChars);
        for (long i = 0; i < count; ++i) {
            if (lineBreaks && chance(12)) {
                static const char *const breaks[] = {"\n", "\r\n", "\r"};
                out += breaks[pick(0, 2)];
            } else {
                out += pieces[pick(0, std::size(pieces) - 1)];
            }
        }
        return out;
    }

    std::string trace() const
    {
        std::ostringstream out;
        const std::size_t from = m_log.size() > 25 ? m_log.size() - 25 : 0;
        for (std::size_t i = from; i < m_log.size(); ++i)
            out << i << ": " << m_log[i] << "\n";
        return m_context + out.str();
    }

    Point randomPoint()
    {
        const Line lines = m_editor.document().lineCount();
        const std::int64_t column = pick(-3, 39);
        return {pick(-2, lines + 1), column};
    }

    void episode(long length)
    {
        std::string initial = randomText(120, true);
        std::replace(initial.begin(), initial.end(), '\r', '\n');
        m_editor.setText(initial);
        m_editor.setWindowSize(pick(1, 8), pick(5, 60));
        m_editor.setStatusCallback([this](std::uint32_t c) { m_changes |= c; });
        m_log.assign(1, "setText");
        m_seen = {initial};
        m_heldBound = 0;
        bool saved = false;
        for (long i = 0; i < length && !::testing::Test::HasFailure(); ++i) {
            const std::string before = m_editor.document().text();
            const Point caretBefore = m_editor.caret();
            Line first = m_editor.blockBegin().line;
            Line last = m_editor.blockEnd().line;
            std::vector<ChangeMark> marksBefore;
            for (Line y = 0; y < m_editor.document().lineCount(); ++y)
                marksBefore.push_back(m_editor.document().changeMark(y));
            m_changes = 0;
            m_anywhere = false;
            m_downward = false;
            const bool undoOrRedo = step(saved);
            if (m_downward)
                last = -1;
            if (m_anywhere) {
                first = 0;
                last = -1;
            }
            const std::string after = m_editor.document().text();
            if (after != before || m_editor.caret().line != caretBefore.line || undoOrRedo)
                m_heldBound = 0;
            m_heldBound = std::max(m_heldBound, m_editor.caret().column);
            checkInvariants();
            if (m_editor.caret().column != caretBefore.column) {
                EXPECT_NE(m_changes & scCaretX, 0u) << trace();
            }
            if (m_editor.caret().line != caretBefore.line) {
                EXPECT_NE(m_changes & scCaretY, 0u) << trace();
            }
            if (after != before && !undoOrRedo)
                checkMarks(before, after, marksBefore, first, last);
            m_seen.insert(after);
            if (after != before && !undoOrRedo && chance(4))
                checkUndoRedo(before);
        }
        // Undo back to the start restores the text exactly; as many redos bring the end back.
        const std::string end = m_editor.document().text();
        int undone = 0;
        while (m_editor.document().canUndo() && undone < 2000) {
            m_editor.executeCommand(Command::ecUndo);
            ++undone;
        }
        ASSERT_EQ(m_editor.document().text(), initial) << trace();
        if (!saved) {
            for (Line y = 0; y < m_editor.document().lineCount(); ++y)
                ASSERT_EQ(m_editor.document().changeMark(y), ChangeMark::None) << trace();
        }
        checkInvariants();
        for (int i = 0; i < undone; ++i)
            m_editor.executeCommand(Command::ecRedo);
        ASSERT_EQ(m_editor.document().text(), end) << trace();
        ASSERT_TRUE(m_editor.document().check()) << trace();
        checkInvariants();
    }

    // One random action; true for undo and redo.
    bool step(bool &saved)
    {
        const long kind = pick(0, 99);
        std::ostringstream what;
        bool undoOrRedo = false;
        if (kind < 30) {
            const auto command = static_cast<Command>(pick(0, CommandCount - 1));
            what << commandName(command);
            undoOrRedo = command == Command::ecUndo || command == Command::ecRedo;
            m_log.push_back(what.str());
            m_downward = command == Command::ecPaste;
            m_editor.executeCommand(command);
        } else if (kind < 40) {
            const auto table = defaultKeyTable();
            const KeyBinding &row = table[static_cast<std::size_t>(pick(0, table.size() - 1))];
            what << "key " << commandName(row.command);
            undoOrRedo = row.command == Command::ecUndo || row.command == Command::ecRedo;
            m_log.push_back(what.str());
            m_downward = row.command == Command::ecPaste;
            EXPECT_TRUE(m_editor.handleKey(row.key, row.mods));
        } else if (kind < 62) {
            const std::string text = randomText(3, false);
            m_log.push_back("type \"" + text + "\"");
            const std::optional<std::string> expected = typedText(text);
            m_editor.typeText(text);
            if (expected) {
                EXPECT_EQ(m_editor.document().text(), *expected) << trace();
            }
        } else if (kind < 66) {
            std::string text = randomText(20, true);
            if (chance(5))
                text += std::string(static_cast<std::size_t>(pick(1000, 1100)), 'w');
            const bool column = chance(30);
            m_log.push_back("paste \"" + text.substr(0, 40) + "\" column " +
                            std::to_string(column));
            m_downward = true;
            m_editor.paste(text, column);
        } else if (kind < 74) {
            const Point p = randomPoint();
            m_log.push_back("caret " + std::to_string(p.line) + "," + std::to_string(p.column));
            m_editor.setCaret(p);
        } else if (kind < 80) {
            const Point a = randomPoint();
            const Point c = randomPoint();
            m_log.push_back("block " + std::to_string(a.line) + "," + std::to_string(a.column) +
                            " " + std::to_string(c.line) + "," + std::to_string(c.column));
            m_editor.setBlock(a, c);
        } else if (kind < 83) {
            const auto mode = static_cast<SelectionMode>(pick(0, 2));
            m_log.push_back("mode " + std::to_string(static_cast<int>(mode)));
            m_editor.setSelectionMode(mode);
        } else if (kind < 85) {
            const Point p = randomPoint();
            m_log.push_back("word " + std::to_string(p.line) + "," + std::to_string(p.column));
            if (chance(50))
                m_editor.selectWordAt(p);
            else
                m_editor.selectLineAt(p.line);
        } else if (kind < 93) {
            const std::string search = randomText(2, false);
            const std::string replacement = randomText(3, false);
            const bool all = chance(50);
            m_log.push_back(std::string(all ? "replaceAll \"" : "find \"") + search + "\" \"" +
                            replacement + "\"");
            m_anywhere = all;
            if (all && chance(50))
                m_editor.setCaret({0, 0});
            const std::int64_t count = m_editor.searchReplace(
                search, all ? replacement : "", all ? std::uint32_t{ssoReplaceAll} : 0u);
            EXPECT_GE(count, 0);
            if (!all && count == 1) {
                EXPECT_EQ(m_editor.caret(), m_editor.blockEnd()) << trace();
            }
        } else if (kind < 95) {
            m_log.push_back("markTextAsSaved");
            m_editor.markTextAsSaved();
            saved = true;
            for (Line y = 0; y < m_editor.document().lineCount(); ++y)
                EXPECT_NE(m_editor.document().changeMark(y), ChangeMark::Modified) << trace();
        } else if (kind < 96) {
            m_log.push_back("window");
            m_editor.setWindowSize(pick(0, 8), pick(0, 60));
        } else if (kind < 97) {
            // Pasting a normal selection's own text over it changes nothing but, at most, blanks
            // at the end of the lines it ends on.
            m_log.push_back("copy and paste back");
            bool column = false;
            const std::string copied = m_editor.copyText(&column);
            const bool normal =
                m_editor.selAvail() && !column && m_editor.selectionMode() == SelectionMode::Normal;
            const std::string before = withoutTrailingBlanks(m_editor.document().text());
            m_editor.paste(copied, column);
            if (normal) {
                EXPECT_EQ(withoutTrailingBlanks(m_editor.document().text()), before) << trace();
            }
        } else {
            const Command moves[] = {Command::ecUndo, Command::ecRedo};
            const Command c = moves[pick(0, 1)];
            m_log.push_back(std::string(commandName(c)));
            m_editor.executeCommand(c);
            undoOrRedo = true;
        }
        return undoOrRedo;
    }

    // The text after typing `typed` in insert mode without a selection, when it ends in a
    // character that is not a blank: the typed bytes go in before the character under the
    // caret, or behind the line after filling the gap with spaces. No other byte changes: the
    // blanks of the text stay, at the end of the line too.
    std::optional<std::string> typedText(const std::string &typed) const
    {
        if (typed.empty() || typed.back() == ' ' || typed.back() == '\t' || m_editor.selAvail() ||
            !m_editor.insertMode())
            return std::nullopt;
        const Document &doc = m_editor.document();
        const Line y = m_editor.caret().line;
        const std::string line = doc.lineText(y);
        const std::int64_t column = m_editor.caret().column;
        std::string replaced = line;
        const std::int64_t width = lineWidth(line);
        if (column >= width)
            replaced += std::string(static_cast<std::size_t>(column - width), ' ') + typed;
        else
            replaced.insert(static_cast<std::size_t>(insertByte(line, column)), typed);
        std::string text = doc.text();
        text.replace(static_cast<std::size_t>(doc.lineStart(y)), line.size(), replaced);
        return text;
    }

    void checkInvariants()
    {
        const Document &doc = m_editor.document();
        // The document's own walk over its line index and undo history costs most: every
        // 16th check runs it, and every episode's end.
        if (++m_checks % 16 == 0) {
            ASSERT_TRUE(doc.check()) << trace();
        }
        const std::string text = doc.text();
        const std::vector<std::string_view> lines = splitLines(text);
        ASSERT_EQ(doc.lineCount(), static_cast<Line>(lines.size())) << trace();
        std::int64_t longest = 0;
        Pos start = 0;
        for (std::size_t y = 0; y < lines.size(); ++y) {
            const auto size = static_cast<Pos>(lines[y].size());
            ASSERT_EQ(doc.lineStart(static_cast<Line>(y)), start) << trace();
            ASSERT_EQ(doc.lineLength(static_cast<Line>(y)), size) << trace();
            start += size + 1;
            // A line shorter than 1023 / TabWidth bytes cannot reach the limit column 1023.
            if (static_cast<std::int64_t>(lines[y].size()) * TabWidth >= 1023)
                longest = std::max(longest, lineWidth(lines[y]));
        }
        // Held blanks may widen the limit up to where the caret went on their line.
        const std::int64_t limit = std::max<std::int64_t>(1023, longest);
        if (m_editor.maxColumn() != limit) {
            ASSERT_GT(m_editor.maxColumn(), limit) << trace();
            ASSERT_LE(m_editor.maxColumn(), std::max(m_heldBound, m_editor.caret().column))
                << trace();
        }

        auto checkPoint = [&](Point p, const char *name) {
            ASSERT_GE(p.line, 0) << name << "\n" << trace();
            ASSERT_LT(p.line, doc.lineCount()) << name << "\n" << trace();
            ASSERT_GE(p.column, 0) << name << "\n" << trace();
            ASSERT_LE(p.column, m_editor.maxColumn()) << name << "\n" << trace();
        };
        const Point caret = m_editor.caret();
        checkPoint(caret, "caret");
        const std::string_view caretLine = lines[static_cast<std::size_t>(caret.line)];
        ASSERT_EQ(snapColumn(caretLine, caret.column), caret.column)
            << "caret on the second cell of a wide character\n"
            << trace();
        const Point begin = m_editor.blockBegin();
        const Point end = m_editor.blockEnd();
        checkPoint(begin, "blockBegin");
        checkPoint(end, "blockEnd");
        ASSERT_TRUE(begin.line < end.line || (begin.line == end.line && begin.column <= end.column))
            << trace();
        if (!m_editor.selAvail()) {
            ASSERT_EQ(m_editor.selText(), "") << trace();
            return;
        }
        ASSERT_TRUE(caret == begin || caret == end ||
                    m_editor.selectionMode() != SelectionMode::Normal)
            << trace();
        if (m_editor.selectionMode() == SelectionMode::Normal) {
            // The selected text is the text between the block's ends.
            auto offset = [&](Point p) {
                std::size_t pos = 0;
                for (Line y = 0; y < p.line; ++y)
                    pos += lines[static_cast<std::size_t>(y)].size() + 1;
                const std::string_view s = lines[static_cast<std::size_t>(p.line)];
                return pos + static_cast<std::size_t>(insertByte(s, p.column));
            };
            const std::size_t from = offset(begin);
            const std::size_t to = offset(end);
            ASSERT_EQ(m_editor.selText(), text.substr(from, to - from)) << trace();
        }
    }

    // Lines with new text are marked as modified; lines away from the selection (or caret) the
    // command started from keep their marks. `first` and `last` are
    // its lines, 0-based; `last` < 0 when the command may change lines anywhere behind it.
    void checkMarks(const std::string &before, const std::string &after,
                    const std::vector<ChangeMark> &marksBefore, Line first, Line last)
    {
        const std::vector<std::string_view> a = splitLines(before);
        const std::vector<std::string_view> b = splitLines(after);
        std::size_t prefix = 0;
        while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
            ++prefix;
        std::size_t suffix = 0;
        while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
               a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
            ++suffix;
        const Document &doc = m_editor.document();
        m_context = "before:\n" + before + "\nafter:\n" + after + "\n";
        for (std::size_t y = 0; y + 1 < prefix && static_cast<Line>(y) + 1 < first; ++y)
            ASSERT_EQ(doc.changeMark(static_cast<Line>(y)), marksBefore[y]) << "line " << y << "\n"
                                                                            << trace();
        for (std::size_t k = 0;
             k + 1 < suffix && last >= 0 && static_cast<Line>(a.size() - 1 - k) > last + 1; ++k) {
            // The caret's line may be marked with its text back as it was.
            const auto y = static_cast<Line>(b.size() - 1 - k);
            if (y != m_editor.caret().line) {
                ASSERT_EQ(doc.changeMark(y), marksBefore[a.size() - 1 - k])
                    << "line from end " << k << "\n"
                    << trace();
            }
        }
        // A line that no line of the text before equals was written by the edit.
        const std::set<std::string_view> old(a.begin(), a.end());
        for (std::size_t y = 0; y < b.size(); ++y) {
            if (old.count(b[y]) == 0) {
                ASSERT_EQ(doc.changeMark(static_cast<Line>(y)), ChangeMark::Modified)
                    << "line " << y << "\n"
                    << trace();
            }
        }
        m_context.clear();
    }

    // Undo lands on a text seen before; redo gives back exactly the text, caret and selection.
    void checkUndoRedo(const std::string &previous)
    {
        const std::string text = m_editor.document().text();
        const Point caret = m_editor.caret();
        const Point begin = m_editor.blockBegin();
        const Point end = m_editor.blockEnd();
        const SelectionMode mode = m_editor.selectionMode();
        m_log.push_back("check undo/redo");
        m_editor.executeCommand(Command::ecUndo);
        const std::string undone = m_editor.document().text();
        ASSERT_TRUE(undone == previous || m_seen.count(undone) > 0) << trace();
        checkInvariants();
        m_editor.executeCommand(Command::ecRedo);
        ASSERT_EQ(m_editor.document().text(), text) << trace();
        EXPECT_EQ(m_editor.caret(), caret) << trace();
        if (mode == SelectionMode::Normal) {
            EXPECT_EQ(m_editor.blockBegin(), begin) << trace();
            EXPECT_EQ(m_editor.blockEnd(), end) << trace();
        }
    }
};

long numberFromEnvironment(const char *name, long fallback)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    char *end = nullptr;
    const long number = std::strtol(value, &end, 10);
    return end && *end == '\0' && number > 0 ? number : fallback;
}

// LUMEVARA_RANDOM_STEPS sets the steps in all, LUMEVARA_RANDOM_SEED the first of the four seeds.
TEST(EditorRandomTest, InvariantsHoldAndUndoRestoresExactly)
{
    const long steps = numberFromEnvironment("LUMEVARA_RANDOM_STEPS", 200000);
    const auto firstSeed =
        static_cast<std::uint32_t>(numberFromEnvironment("LUMEVARA_RANDOM_SEED", 1));
    for (std::uint32_t seed = firstSeed; seed < firstSeed + 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomRun run(seed);
        run.run(steps / 4);
        if (::testing::Test::HasFailure())
            break;
    }
}

// Conversions near the caret start from what the editor learnt about the line before; they must
// give what a walk over the whole line gives, after every move and edit. The pieces typed mix
// tabs, wide and two-byte characters, invalid bytes and halves of sequences that complete
// (or break) the characters around them. Seeds 1 to 4 edit short lines; seed 5 edits one line of
// some 120 KB, where conversions start from checkpoints as well.
TEST(EditorRandomTest, ColumnsMatchAWalkOverTheWholeLine)
{
    const std::vector<std::string> pieces = {
        "a",    "bc",       " ",    "\t",           ".",    "\xC3\xA4",       "\xE4\xB8\xAD",
        "\xE2", "\x82\xAC", "\xFF", "\xF0\x9F\x98", "\x80", "\xEF\xBC\xA1x\t"};
    const std::vector<Command> commands = {Command::ecLeft,       Command::ecRight,
                                           Command::ecWordLeft,   Command::ecWordRight,
                                           Command::ecLineStart,  Command::ecLineEnd,
                                           Command::ecUp,         Command::ecDown,
                                           Command::ecDeleteChar, Command::ecDeleteLastChar,
                                           Command::ecDeleteWord, Command::ecDeleteLastWord,
                                           Command::ecUndo,       Command::ecRedo,
                                           Command::ecLineBreak,  Command::ecTab,
                                           Command::ecSelRight,   Command::ecSelWordLeft};
    const long steps = numberFromEnvironment("LUMEVARA_RANDOM_STEPS", 200000) / 20;
    for (std::uint32_t seed = 1; seed <= 5 && !::testing::Test::HasFailure(); ++seed) {
        const bool oneLongLine = seed == 5;
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const auto pick = [&](std::size_t n) { return std::size_t(rng() % n); };
        std::string text;
        for (int i = 0; i < (oneLongLine ? 60'000 : 400); ++i)
            text += i % 150 == 149 && !oneLongLine ? "\n" : pieces[pick(pieces.size())];
        Editor editor;
        editor.setWindowSize(10, 40);
        editor.setText(text);
        editor.setCaret({oneLongLine ? 0 : 1, oneLongLine ? 59'999 : 39});
        const long runSteps = oneLongLine ? 300 : steps / 4;
        for (long step = 0; step < runSteps && !::testing::Test::HasFailure(); ++step) {
            std::string done;
            if (pick(3) == 0) {
                done = pieces[pick(pieces.size())];
                editor.typeText(done);
            } else {
                const Command command = commands[pick(commands.size())];
                editor.executeCommand(command);
                done = std::string(commandName(command));
            }
            SCOPED_TRACE("step " + std::to_string(step) + ": " + done);
            const Line y = editor.caret().line;
            const std::string line = editor.document().lineText(y);
            const std::int64_t column = editor.caret().column;
            const std::int64_t width = lineWidth(line);
            ASSERT_EQ(snapColumn(line, column), column);
            if (done == "ecLineEnd") {
                ASSERT_EQ(column, std::min(width, editor.maxColumn()));
            }
            const auto size = static_cast<std::int64_t>(line.size());
            for (int probe = 0; probe < 12; ++probe) {
                // Near the caret, or anywhere in the line.
                const std::int64_t near = editor.columnToByte(y, column);
                const auto byte =
                    probe % 2
                        ? static_cast<std::int64_t>(pick(std::size_t(size + 3)))
                        : std::clamp<std::int64_t>(near + std::int64_t(pick(41)) - 20, 0, size + 2);
                ASSERT_EQ(editor.byteToColumn(y, byte), byteToColumn(line, byte))
                    << "byte " << byte;
                const auto cell =
                    probe % 2 ? static_cast<std::int64_t>(pick(std::size_t(width + 3)))
                              : std::max<std::int64_t>(column + std::int64_t(pick(41)) - 20, 0);
                ASSERT_EQ(editor.columnToByte(y, cell), hitColumn(line, cell).byte)
                    << "column " << cell;
            }
        }
    }
}

} // namespace

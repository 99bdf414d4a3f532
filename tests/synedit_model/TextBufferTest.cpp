// Tests of TextBuffer (and its SplitVector and Partitioning): line index, gap, storage takeover.
#include "TextBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace syn;

namespace {

// Line starts of `text` the obvious way, with the final length() + 1.
std::vector<Pos> startsOf(const std::string &text)
{
    std::vector<Pos> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            starts.push_back(Pos(i) + 1);
    starts.push_back(Pos(text.size()) + 1);
    return starts;
}

void expectSame(const TextBuffer &buffer, const std::string &text)
{
    ASSERT_TRUE(buffer.check());
    ASSERT_EQ(buffer.text(), text);
    const SplitView v = buffer.view();
    ASSERT_EQ(std::string(v.first) + std::string(v.second), text);
    const std::vector<Pos> starts = startsOf(text);
    ASSERT_EQ(buffer.lineCount() + 1, Line(starts.size()));
    for (Line i = 0; i <= buffer.lineCount(); ++i)
        ASSERT_EQ(buffer.lineStart(i), starts[std::size_t(i)]) << i;
    for (Pos bytes = -1; bytes <= 3; ++bytes) {
        for (Line from = 0; from <= buffer.lineCount(); ++from) {
            Line expected = from;
            while (expected < buffer.lineCount() &&
                   starts[std::size_t(expected) + 1] - starts[std::size_t(expected)] - 1 <= bytes)
                ++expected;
            ASSERT_EQ(buffer.firstLineLongerThan(from, bytes), expected) << from << " " << bytes;
        }
    }
    for (Pos p = 0; p <= Pos(text.size()); ++p) {
        const Line line = buffer.lineOfPos(p);
        ASSERT_TRUE(buffer.lineStart(line) <= p && p < buffer.lineStart(line + 1)) << p;
        ASSERT_EQ(buffer.charAt(p), p < Pos(text.size()) ? text[std::size_t(p)] : '\0');
    }
}

} // namespace

TEST(TextBufferTest, SetTextTakesOverTheStringAndUsesItsSpareCapacityAsGap)
{
    std::string text(1000, 'x');
    text[10] = '\n';
    text.reserve(1100);
    const char *storage = text.data();
    TextBuffer buffer;
    buffer.setText(std::move(text));
    EXPECT_EQ(buffer.view().first.data(), storage);
    EXPECT_EQ(buffer.lineCount(), 2);
    buffer.insert(500, std::string(90, 'y'));
    EXPECT_EQ(buffer.view().first.data(), storage) << "the insert fits the spare capacity";
    EXPECT_TRUE(buffer.check());
}

// Every edit at every position, so that the gap and the pending line shift start everywhere.
TEST(TextBufferTest, EditsAtEveryPositionKeepTheLineIndex)
{
    const std::string base = "ab\n\ncd\r\nef\n\xff\n";
    for (Pos gapAt = 0; gapAt <= Pos(base.size()); ++gapAt) {
        for (Pos pos = 0; pos <= Pos(base.size()); ++pos) {
            for (const std::string insert : {"", "Z", "\n", "1\n2\n", "\r\n"}) {
                TextBuffer buffer;
                buffer.setText(base);
                buffer.insert(gapAt, "#");
                buffer.erase(gapAt, 1);
                std::string expected = base;
                buffer.insert(pos, insert);
                expected.insert(std::size_t(pos), insert);
                expectSame(buffer, expected);
                const Pos length = std::min<Pos>(3, Pos(expected.size()) - pos);
                buffer.erase(pos, length);
                expected.erase(std::size_t(pos), std::size_t(length));
                expectSame(buffer, expected);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// A splice builds a new buffer from both sides of the gap wherever it lies, leaves the original
// as it was, and puts its gap right behind the new bytes, where typing goes on.
TEST(TextBufferTest, SplicedCopiesAroundTheGapAndLeavesItsGapBehindTheNewBytes)
{
    const std::string base = "ab\n\ncd\r\nef\n\xff\n";
    for (Pos gapAt : {Pos(0), Pos(5), Pos(base.size())}) {
        for (Pos pos = 0; pos <= Pos(base.size()); ++pos) {
            for (Pos length = 0; pos + length <= Pos(base.size()); length += 3) {
                for (const std::string bytes : {"", "Z\n", "\n1\n2\n"}) {
                    TextBuffer buffer;
                    buffer.setText(base);
                    buffer.insert(gapAt, "#");
                    buffer.erase(gapAt, 1);
                    TextBuffer next = buffer.spliced(pos, length, bytes);
                    std::string expected = base;
                    expected.replace(std::size_t(pos), std::size_t(length), bytes);
                    expectSame(next, expected);
                    expectSame(buffer, base);
                    ASSERT_EQ(Pos(next.view().first.size()), pos + Pos(bytes.size()));
                    // The gap takes a keystroke without new storage.
                    const char *storage = next.view().first.data();
                    next.insert(pos + Pos(bytes.size()), "x");
                    ASSERT_EQ(next.view().first.data(), storage);
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// Replace-all's splice makes the new line index from the old one: ranges that take line ends
// away, lie next to each other, or sit at either end, bytes that bring line ends, and a new
// length on either side of the index's width threshold.
TEST(TextBufferTest, SplicedEachKeepsTheLineIndexOfEveryRangeAndWidth)
{
    std::mt19937 rng(11);
    const std::string alphabet = "ab\n\n\r";
    for (int round = 0; round < 3000; ++round) {
        std::string base(rng() % 40, ' ');
        for (char &c : base)
            c = alphabet[rng() % alphabet.size()];
        std::vector<TextRange> ranges;
        for (Pos at = 0; at <= Pos(base.size()); at += Pos(rng() % 5)) {
            if (rng() % 2 == 0)
                continue;
            const Pos end = std::min<Pos>(Pos(base.size()), at + Pos(rng() % 4));
            ranges.push_back({at, end});
            at = end + (end == at);
        }
        const std::string bytes = std::vector<std::string>{"", "x", "\n", "y\nz\n"}[rng() % 4];
        const Pos threshold = std::vector<Pos>{0, 30, TextBuffer::DefaultWideThreshold}[rng() % 3];
        TextBuffer buffer(threshold);
        buffer.setText(base);
        const Pos gapAt = Pos(rng() % (base.size() + 1));
        buffer.insert(gapAt, "#");
        buffer.erase(gapAt, 1);
        std::string expected;
        Pos copied = 0;
        for (const TextRange &range : ranges) {
            expected += base.substr(std::size_t(copied), std::size_t(range.begin - copied)) + bytes;
            copied = range.end;
        }
        expected += base.substr(std::size_t(copied));
        TextBuffer next = buffer.splicedEach(ranges, bytes);
        expectSame(next, expected);
        ASSERT_EQ(next.wideIndex(), Pos(expected.size()) >= threshold) << round;
        next.insert(next.length(), "\nend");
        expectSame(next, expected + "\nend");
        if (HasFatalFailure())
            return;
    }
}

TEST(TextBufferTest, InsertOfItsOwnBytesIsSafe)
{
    TextBuffer buffer;
    buffer.setText("one\ntwo");
    const SplitView v = buffer.view();
    const std::string_view own = v.first.empty() ? v.second : v.first;
    buffer.insert(buffer.length(), own);
    expectSame(buffer, "one\ntwoone\ntwo");
}

// A tiny threshold moves the index to 64-bit positions mid-way, as a text growing past 4 GiB
// would.
TEST(TextBufferTest, WidensTheLineIndexWhenTheTextGrowsPastTheThreshold)
{
    std::mt19937 rng(7);
    for (Pos threshold : {Pos(0), Pos(40), Pos(100000)}) {
        TextBuffer buffer(threshold);
        std::string expected = "start\n";
        buffer.setText(expected);
        for (int i = 0; i < 400; ++i) {
            const Pos pos = Pos(rng() % (expected.size() + 1));
            if (rng() % 3 == 0) {
                const Pos length = std::min<Pos>(Pos(rng() % 5), Pos(expected.size()) - pos);
                buffer.erase(pos, length);
                expected.erase(std::size_t(pos), std::size_t(length));
            } else {
                const std::string bytes = rng() % 2 ? "a\nb" : "\n";
                buffer.insert(pos, bytes);
                expected.insert(std::size_t(pos), bytes);
            }
            expectSame(buffer, expected);
            if (HasFatalFailure())
                return;
        }
        EXPECT_EQ(buffer.wideIndex(), threshold < 100000);
    }
}

// An index made by the loader is taken over in the width the buffer needs, and edits go on from
// it; one that does not fit the text is not taken (the buffer indexes the text itself).
TEST(TextBufferTest, SetTextTakesOverAGivenLineIndexThatFits)
{
    struct Case
    {
        const char *name;
        std::string text;
        LineStarts starts;
        Pos wideThreshold;
        bool wide;
    };
    const std::string text = "ab\n\ncd\n";
    const std::vector<std::uint32_t> narrow{0, 3, 4, 7, 8};
    const std::vector<std::int64_t> wide{0, 3, 4, 7, 8};
    const Case cases[] = {
        {"narrow", text, narrow, TextBuffer::DefaultWideThreshold, false},
        {"wide given, narrow needed", text, wide, TextBuffer::DefaultWideThreshold, false},
        {"narrow given, wide needed", text, narrow, 4, true},
        {"wide", text, wide, 4, true},
        {"none given", text, LineStarts(), TextBuffer::DefaultWideThreshold, false},
        {"one empty line", "", std::vector<std::uint32_t>{0, 1}, TextBuffer::DefaultWideThreshold,
         false},
        {"ends before the text", text, std::vector<std::uint32_t>{0, 3, 4, 7},
         TextBuffer::DefaultWideThreshold, false},
        {"ends behind the text", "ab", std::vector<std::uint32_t>{0, 4},
         TextBuffer::DefaultWideThreshold, false},
        {"does not start at 0", text, std::vector<std::int64_t>{1, 3, 4, 7, 8}, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer buffer(c.wideThreshold);
        LineStarts starts = c.starts;
        buffer.setText(c.text, std::move(starts));
        EXPECT_EQ(buffer.wideIndex(), c.wide);
        expectSame(buffer, c.text);
        const Pos at = std::min<Pos>(1, Pos(c.text.size()));
        buffer.insert(at, "x\ny");
        std::string expected = c.text;
        expected.insert(std::size_t(at), "x\ny");
        expectSame(buffer, expected);
    }
}

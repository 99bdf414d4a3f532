// The edit observer: replaying what it is told on a copy of the text before the edits gives the
// document's text after them, through typing, deletes, replace-alls, large replaces, undo and redo.
#include "Document.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace syn;

namespace {

class Replayer : public Document::EditObserver
{
public:
    std::string text;
    int calls = 0;
    void replaced(Pos pos, Pos removed, std::string_view inserted) override
    {
        ++calls;
        text.replace(std::size_t(pos), std::size_t(removed), inserted);
    }
    void replacedEach(std::span<const TextRange> ranges, std::string_view bytes) override
    {
        ++calls;
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
            text.replace(std::size_t(it->begin), std::size_t(it->end - it->begin), bytes);
    }
    void lostTrack() override { ++lost; }
    int lost = 0;
};

TEST(EditObserver, ReplayingWhatItIsToldGivesTheText)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto below = [&](std::int64_t n) {
            return std::int64_t(random() % std::uint64_t(n));
        };
        Document doc;
        doc.setText("one\ntwo aa three\naa\n\tfour aa");
        Replayer replay;
        replay.text = doc.text();
        doc.setEditObserver(&replay);
        for (int step = 0; step < 300; ++step) {
            const Pos length = doc.length();
            switch (below(8)) {
            case 0:
            case 1:
                doc.insert(below(length + 1), below(4) == 0 ? "x\ny" : "a");
                break;
            case 2:
                doc.erase(below(length + 1), below(4));
                break;
            case 3: {
                std::vector<TextRange> ranges;
                for (Pos at = below(3); at + 2 <= length; at += 2 + below(6))
                    ranges.push_back({at, at + below(3)});
                doc.replaceRanges(ranges, below(2) ? "ZZ" : "\n");
                break;
            }
            case 4:
                doc.replaceRange(below(2), length - below(2), "short");
                break;
            case 5:
            case 6:
                doc.undo();
                break;
            default:
                doc.redo();
                break;
            }
            ASSERT_EQ(replay.text, doc.text()) << "step " << step;
        }
        EXPECT_GT(replay.calls, 100);
        EXPECT_EQ(replay.lost, 0);
        doc.setEditObserver(nullptr);
        doc.insert(0, "unobserved");
        EXPECT_NE(replay.text, doc.text());
    }
}

// Edits that would pass more than largestCopy bytes (a huge paste; the undo and redo of a
// replace-all spanning a big text) are not copied to the observer: it hears that it lost track.
TEST(EditObserver, EditsTooLargeToPassOnAreToldAsLostTrack)
{
    const std::size_t big = std::size_t(Document::EditObserver::largestCopy) + 1;
    Document doc;
    doc.setText(std::string(big, 'a'));
    Replayer replay;
    replay.text = doc.text();
    doc.setEditObserver(&replay);

    const TextRange ends[] = {{0, 1}, {Pos(big) - 1, Pos(big)}};
    doc.replaceRanges(ends, "b");
    EXPECT_EQ(replay.lost, 0); // the ranges themselves are small
    doc.undo();
    EXPECT_EQ(replay.lost, 1);
    doc.redo();
    EXPECT_EQ(replay.lost, 2);
    doc.insert(0, std::string(big, 'c'));
    EXPECT_EQ(replay.lost, 3);

    const int calls = replay.calls;
    doc.insert(0, "d");
    doc.undo();
    EXPECT_EQ(replay.calls, calls + 2);
    EXPECT_EQ(replay.lost, 3);
}

} // namespace

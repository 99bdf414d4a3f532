// The edit observer: replaying what it is told on a copy of the text before the edits gives the
// document's text after them, through typing, deletes, replace-alls, large replaces, undo and redo.
#include "Document.h"

#include <gtest/gtest.h>

#include <memory>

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
        doc.setEditObserver(nullptr);
        doc.insert(0, "unobserved");
        EXPECT_NE(replay.text, doc.text());
    }
}

// Large edits (a huge paste; the undo and redo of a replace-all spanning a big text) are passed
// as their bytes lie in the text buffers, never dropped: the pieces stay valid and unchanged
// until the observer is told that a change comes (the next edit, undo, the document's end).
class InPlaceObserver : public Replayer
{
public:
    void replacedInPlace(Pos pos, Pos removed, SplitView inserted) override
    {
        pieces = inserted;
        copy = std::string(inserted.first) + std::string(inserted.second);
        Replayer::replacedInPlace(pos, removed, inserted);
    }
    void beforeChange() override
    {
        ++changes;
        if (!copy.empty()) {
            EXPECT_EQ(std::string(pieces.first) + std::string(pieces.second), copy);
            ++checked;
        }
        copy.clear();
    }
    SplitView pieces;
    std::string copy;
    int changes = 0;
    int checked = 0;
};

TEST(EditObserver, LargeEditsArePassedInPlaceUntilTheNextChange)
{
    const std::size_t big = std::size_t(Document::EditObserver::largeInsert) + 1;
    auto doc = std::make_unique<Document>();
    doc->setText(std::string(big, 'a'));
    InPlaceObserver replay;
    replay.text = doc->text();
    doc->setEditObserver(&replay);

    const TextRange ends[] = {{0, 1}, {Pos(big) - 1, Pos(big)}};
    doc->replaceRanges(ends, "b");
    doc->undo();                                    // a swap back: in place
    doc->redo();                                    // again
    doc->insert(5, std::string(big, 'c'));          // smaller than the text: through the gap
    doc->insertOwned(0, std::string(4 * big, 'd')); // larger: becomes the text
    doc->undo();
    doc->undo();
    doc->redo();
    EXPECT_EQ(replay.text, doc->text());
    doc.reset(); // the last pieces are checked before they go
    EXPECT_GE(replay.checked, 5);
    EXPECT_GT(replay.changes, replay.checked);
}

} // namespace

// What the window shows after a replace-all, its undo and its redo: the change bars of the
// lines it touched, and a horizontal scroll range that fits the longest line.
#include "EditorFixture.h"
#include "SynGutter.h"

#include <QScrollBar>

namespace {

constexpr QRgb White = 0xFFFFFF;
constexpr QRgb ModifiedBar = 0x970000;
constexpr QRgb SavedBar = 0x11FF11;

using ReplaceUndoTest = EditorFixture;

TEST_F(ReplaceUndoTest, ChangeBarsAndScrollRangeFollowUndoAndRedo)
{
    // The long line is longer than the column engine's checkpoint step.
    QString longLine;
    for (int i = 0; i < 1500; ++i)
        longLine += QStringLiteral("div ab\t");
    setText({"eins", longLine, "zwei div", "drei", "div"});
    auto bars = [this] {
        const QImage image = shot();
        const int x = synview::SynGutter::lineNumberWidth(ed->lineCount(), ed->charWidth());
        std::vector<QRgb> out;
        for (int line = 1; line <= ed->lineCount(); ++line)
            out.push_back(
                background(image, QRect(x, (line - 1) * ed->lineHeight(), 4, ed->lineHeight())));
        return out;
    };
    // The range a window freshly given the same text has.
    auto freshRange = [this] {
        TSynEdit fresh;
        fresh.setFont(ed->font());
        fresh.resize(ed->size());
        fresh.setText(ed->editor().document().text());
        fresh.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        return fresh.horizontalScrollBar()->maximum();
    };
    const int before = ed->horizontalScrollBar()->maximum();
    ASSERT_EQ(before, freshRange());

    ASSERT_EQ(
        ed->searchReplace(QStringLiteral("div"), QStringLiteral("section"), syn::ssoReplaceAll),
        1502);
    const int after = ed->horizontalScrollBar()->maximum();
    EXPECT_GT(after, before);
    EXPECT_EQ(after, freshRange());
    const std::vector<QRgb> replaced = {White, ModifiedBar, ModifiedBar, White, ModifiedBar};
    EXPECT_EQ(bars(), replaced);

    ed->editor().executeCommand(syn::Command::ecUndo);
    EXPECT_EQ(ed->horizontalScrollBar()->maximum(), before);
    EXPECT_EQ(bars(), std::vector<QRgb>(5, White));

    ed->editor().executeCommand(syn::Command::ecRedo);
    EXPECT_EQ(ed->horizontalScrollBar()->maximum(), after);
    EXPECT_EQ(bars(), replaced);

    // Saved, the replaced text is on disk: undoing it changes those lines against the file.
    ed->markTextAsSaved();
    EXPECT_EQ(bars(), (std::vector<QRgb>{White, SavedBar, SavedBar, White, SavedBar}));
    ed->editor().executeCommand(syn::Command::ecUndo);
    EXPECT_EQ(ed->horizontalScrollBar()->maximum(), before);
    EXPECT_EQ(bars(), replaced);
    ed->editor().executeCommand(syn::Command::ecRedo);
    EXPECT_EQ(ed->horizontalScrollBar()->maximum(), after);
    EXPECT_EQ(bars(), replaced);
}

} // namespace

// The X11 primary selection, on a real X server: what other programs and a middle click get.
#include "SynClipboard.h"
#include "TSynEdit.h"
#include "XPrimaryReader.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The primary selection as another program reads it, while this program's event loop runs to
// answer.
std::optional<std::string> primaryOfAnotherProgram()
{
    auto read =
        std::async(std::launch::async, readPrimarySelection, qgetenv("DISPLAY").toStdString());
    while (read.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    return read.get();
}

TEST(PrimarySelectionXcb, LastSelectedTextStaysOfferedAfterADeselect)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs Xvfb for an X server";
    TSynEdit ed;
    ed.resize(400, 200);
    ed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    auto at = [&ed](syn::Point p) { return ed.pixelOf(p) + QPoint(1, ed.lineHeight() / 2); };
    ed.setLines({"abXYcd", "efg"});
    ed.setBlockBegin({3, 1});
    ed.setBlockEnd({5, 1});
    ASSERT_TRUE(QApplication::clipboard()->ownsSelection());

    // A click elsewhere drops the selection; other programs and a middle click still get it.
    QTest::mouseClick(ed.viewport(), Qt::LeftButton, {}, at({1, 0}));
    ASSERT_FALSE(ed.selAvail());
    EXPECT_EQ(primaryOfAnotherProgram(), "XY");
    QTest::mouseClick(ed.viewport(), Qt::MiddleButton, {}, at({1, 3}));
    EXPECT_EQ(ed.lineText(1), QStringLiteral("efgXY"));

    // Text typed over a selection: the replaced text stays offered.
    ed.setBlockBegin({1, 2});
    ed.setBlockEnd({4, 2});
    QTest::keyClicks(&ed, "z");
    ASSERT_EQ(ed.lineText(1), QStringLiteral("zXY"));
    EXPECT_EQ(primaryOfAnotherProgram(), "efg");

    // A selection above the copy limit is not copied: offered while it lasts, then gone.
    ed.setText(std::string(std::size_t(synview::MaxPrimaryCopy) + 1, 'a'));
    ed.editor().selectAll();
    ed.setCaretXY({1, 1});
    EXPECT_EQ(primaryOfAnotherProgram(), "");
}

} // namespace

// Click series as an X server delivers them: real button presses through the XTEST extension
// (xdotool), not events made by the test.
#include "ChildProcess.h"
#include "TSynEdit.h"

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(MouseXcb, RealClickSeriesSelectWordLineAndParagraph)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs Xvfb for an X server";
    const auto xdotool = findProgram("xdotool");
    ASSERT_TRUE(xdotool) << "xdotool is missing (scripts/deps.sh installs it)";
    const QStringList text = {"erster Absatz", "zweite Zeile", "", "dritte"};
    TSynEdit ed;
    ed.setGeometry(40, 40, 500, 200);
    ed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    const QPoint at =
        ed.viewport()->mapToGlobal(ed.pixelOf({1, 2}) + QPoint(2, ed.lineHeight() / 2));
    const std::string prefix = *xdotool + " ";
    ASSERT_EQ(std::system((prefix + "mousemove --sync " + std::to_string(at.x()) + " " +
                           std::to_string(at.y()))
                              .c_str()),
              0);
    struct Case
    {
        int clicks;
        QString selected;
    };
    const Case cases[] = {
        {1, ""},
        {2, "zweite"},
        {3, "zweite Zeile\n"},
        {4, "erster Absatz\nzweite Zeile\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clicks);
        ed.setLines(text);
        const std::string click =
            prefix + "click --repeat " + std::to_string(c.clicks) + " --delay 60 1";
        ASSERT_EQ(std::system(click.c_str()), 0);
        // xdotool returns once the server has the clicks; Qt reads them from there.
        QTest::qWait(300);
        EXPECT_EQ(ed.selText().toStdString(), c.selected.toStdString());
        QTest::qWait(QApplication::doubleClickInterval() + 100); // the next series starts anew
    }
}

} // namespace

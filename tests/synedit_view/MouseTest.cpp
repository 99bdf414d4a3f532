// Mouse gestures: clicks, Shift, double, triple and quadruple clicks, dragging the selection,
// the right button's context menu, the gutter, and the wheel.
#include "EditorFixture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QWheelEvent>

namespace {

using MouseTest = EditorFixture;

const QStringList kText = {
    "  ist ein TextEditor für z.B. html, php, css Code",
    "   Klick Links oder rechts neben der Klammer -> ( Schön )",
    "",
    "dritte Zeile",
};

TEST_F(MouseTest, ClickPlacesTheCaretShiftExtendsAltDoesNothing)
{
    setText(kText, {1, 1});
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, centre({1, 4}) - QPoint(3, 0));
    EXPECT_EQ(ed->caretXY(), (ScreenPoint{5, 2}));
    EXPECT_FALSE(ed->selAvail());

    QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      cell({3, 9}).topLeft() + QPoint(1, 2));
    EXPECT_EQ(ed->blockBegin(), (ScreenPoint{5, 2}));
    EXPECT_EQ(ed->blockEnd(), (ScreenPoint{10, 4}));

    QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::AltModifier, centre({0, 2}));
    EXPECT_EQ(ed->blockEnd(), (ScreenPoint{10, 4}));
    EXPECT_TRUE(ed->selAvail());

    // Past the end of a line the caret stands in empty space.
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, cell({2, 29}).topLeft() + QPoint(1, 2));
    EXPECT_EQ(ed->caretXY(), (ScreenPoint{30, 3}));
}

TEST_F(MouseTest, DragSelectsFromThePressToThePointer)
{
    setText(kText, {1, 1});
    QTest::mousePress(ed->viewport(), Qt::LeftButton, {}, cell({0, 3}).topLeft() + QPoint(1, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(cell({1, 6}).topLeft() + QPoint(1, 2)),
                     ed->viewport()->mapToGlobal(QPointF(cell({1, 6}).topLeft())), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ed->viewport(), &move);
    QTest::mouseRelease(ed->viewport(), Qt::LeftButton, {}, cell({1, 6}).topLeft() + QPoint(1, 2));
    EXPECT_EQ(ed->blockBegin(), (ScreenPoint{4, 1}));
    EXPECT_EQ(ed->blockEnd(), (ScreenPoint{7, 2}));

    // Held below the text, the pointer keeps the view scrolling and the selection growing.
    setText(QStringList(200, "zeile"), {1, 1});
    QTest::mousePress(ed->viewport(), Qt::LeftButton, {}, cell({0, 1}).topLeft() + QPoint(1, 2));
    const QPoint below(centre({0, 2}).x(), ed->viewport()->height() + 5);
    QMouseEvent out(QEvent::MouseMove, QPointF(below), ed->viewport()->mapToGlobal(QPointF(below)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ed->viewport(), &out);
    const std::int64_t top = ed->editor().topLine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ed->editor().topLine() >= top + 3; }, 2000));
    QTest::mouseRelease(ed->viewport(), Qt::LeftButton, {}, below);
    const std::int64_t stopped = ed->editor().topLine();
    QTest::qWait(150);
    EXPECT_EQ(ed->editor().topLine(), stopped);
    EXPECT_EQ(ed->blockBegin(), (ScreenPoint{2, 1}));
    EXPECT_GT(ed->blockEnd().y, top + 3);
}

TEST_F(MouseTest, DoubleClickSelectsAWordByTheWordRuleThenReportsIt)
{
    struct Case
    {
        syn::Point at;
        const char *word;
    };
    const int schoen = int(kText[1].indexOf(QStringLiteral("Schön")));
    const Case cases[] = {
        {{1, schoen}, "Schön"}, {{1, schoen + 3}, "Schön"}, {{0, 25}, "z"},
        {{0, 27}, "B"},         {{0, 21}, "für"},           {{0, 6}, "ein"},
    };
    QSignalSpy dbl(ed.get(), &TSynEdit::dblClick);
    for (const Case &c : cases) {
        setText(kText, {1, 4});
        QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, centre(c.at));
        EXPECT_EQ(ed->selText().toStdString(), c.word) << c.at.column;
    }
    EXPECT_EQ(dbl.count(), int(std::size(cases)));

    // Control characters, NUL among them, belong to words.
    const QString controls = QStringLiteral("x ab") + QChar(0) + "cd" + QChar(0x1B) + "e.f";
    setText({controls}, {1, 1});
    QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, centre({0, 2}));
    EXPECT_EQ(ed->selText(), controls.mid(2, 7));
}

// Clicks in quick succession, with the timestamps a platform would give them: a double click
// event after the second press; as Qt on X11 does, the fourth click may come as a double click
// event without its press.
void clickSeries(QWidget *viewport, QPoint at, int clicks, int gapMs, bool fourthWithoutPress)
{
    static ulong time = 1u << 30; // after any timestamp QTest has used
    for (int i = 0; i < clicks; ++i) {
        time += ulong(gapMs);
        const QPointF global = viewport->mapToGlobal(QPointF(at));
        const bool x11Fourth = fourthWithoutPress && i == 3;
        for (const QEvent::Type type :
             {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            if (type == QEvent::MouseButtonDblClick && i != 1 && !x11Fourth)
                continue;
            if (type == QEvent::MouseButtonPress && x11Fourth)
                continue;
            QMouseEvent e(type, QPointF(at), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
            e.setTimestamp(time);
            QCoreApplication::sendEvent(viewport, &e);
        }
    }
    time += 10000;
}

TEST_F(MouseTest, TripleClickSelectsTheLineQuadrupleTheParagraph)
{
    struct Case
    {
        int clicks;
        int gapMs;
        QString selected;
        bool fourthWithoutPress = false;
    };
    const Case cases[] = {
        {2, 50, "Links"},
        {3, 50, kText[1] + "\n"},
        {4, 50, kText[0] + "\n" + kText[1] + "\n"},
        {4, 50, kText[0] + "\n" + kText[1] + "\n", true},
        {5, 50, "", true},                                 // the fifth starts a new series
        {3, QApplication::doubleClickInterval() + 50, ""}, // too slow: single clicks
    };
    for (const Case &c : cases) {
        setText(kText, {1, 4});
        clickSeries(ed->viewport(), centre({1, 11}), c.clicks, c.gapMs, c.fourthWithoutPress);
        EXPECT_EQ(ed->selText(), c.selected) << c.clicks << " " << c.fourthWithoutPress;
    }
}

TEST_F(MouseTest, DraggingTheSelectionMovesItCtrlCopiesOntoItselfNothing)
{
    setText({"abXYcd efg"}, {1, 1});
    auto at = [this](int column) { return cell({0, column}).topLeft() + QPoint(1, 2); };
    const QPoint gutter(2, 2), right(ed->viewport()->width() + 20, 2), above(at(7).x(), -10),
        below(at(7).x(), ed->viewport()->height() + 10);
    struct Case
    {
        QPoint drop;
        Qt::KeyboardModifiers pressMods;
        Qt::KeyboardModifiers dropMods;
        const char *result;
    };
    const Case cases[] = {
        {at(7), {}, {}, "abcd XYefg"},                    // moved right, behind the removed text
        {at(0), {}, {}, "XYabcd efg"},                    // moved left
        {at(7), {}, Qt::ControlModifier, "abXYcd XYefg"}, // copied
        {at(3), {}, {}, "abXYcd efg"},                    // onto itself
        {at(3), {}, Qt::ControlModifier, "abXYcd efg"},
        {at(4), {}, {}, "abXYcd efg"}, // onto its own edge
        {at(2), {}, Qt::ControlModifier, "abXYXYcd efg"},
        {at(4), {}, Qt::ControlModifier, "abXYXYcd efg"},
        {at(7), Qt::AltModifier, {}, "abcd XYefg"}, // Alt at the press drags as well
        {at(7), Qt::ShiftModifier | Qt::ControlModifier, {}, "abcd XYefg"},
        {gutter, {}, {}, "abXYcd efg"}, // released outside the text: nothing changes
        {right, {}, {}, "abXYcd efg"},
        {above, {}, Qt::ControlModifier, "abXYcd efg"},
        {below, {}, {}, "abXYcd efg"},
    };
    for (const Case &c : cases) {
        setText({"abXYcd efg"}, {1, 1});
        ed->setBlockBegin({3, 1});
        ed->setBlockEnd({5, 1});
        QTest::mousePress(ed->viewport(), Qt::LeftButton, c.pressMods, centre({0, 2}));
        for (const QPoint to : {at(19), c.drop}) { // far enough to start the drag, then back
            QMouseEvent move(QEvent::MouseMove, QPointF(to),
                             ed->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                             c.dropMods);
            QCoreApplication::sendEvent(ed->viewport(), &move);
        }
        QTest::mouseRelease(ed->viewport(), Qt::LeftButton, c.dropMods, c.drop);
        EXPECT_EQ(ed->lineText(0).toStdString(), c.result) << c.drop.x() << "," << c.drop.y();
        EXPECT_EQ(ed->selText(), "XY");
    }

    // The move is one undo step.
    setText({"abXYcd efg"}, {1, 1});
    ed->setBlockBegin({3, 1});
    ed->setBlockEnd({5, 1});
    QTest::mousePress(ed->viewport(), Qt::LeftButton, {}, centre({0, 2}));
    QMouseEvent move(QEvent::MouseMove, QPointF(centre({0, 9})),
                     ed->viewport()->mapToGlobal(QPointF(centre({0, 9}))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ed->viewport(), &move);
    QTest::mouseRelease(ed->viewport(), Qt::LeftButton, {}, cell({0, 9}).topLeft() + QPoint(1, 2));
    ed->editor().executeCommand(syn::Command::ecUndo);
    EXPECT_EQ(ed->lineText(0), "abXYcd efg");
}

TEST_F(MouseTest, RightButtonAsksForTheMenuOnReleaseAndMovesNothing)
{
    for (const bool inGutter : {false, true}) {
        setText(kText, {1, 1});
        ed->setBlockBegin({3, 1});
        ed->setBlockEnd({9, 2});
        ed->setContextMenuPolicy(Qt::CustomContextMenu);
        QSignalSpy requests(ed.get(), &TSynEdit::customContextMenuRequested);
        const QPoint at = inGutter ? QPoint(2, ed->lineHeight() * 3 + 2) : centre({3, 19});
        QTest::mousePress(ed->viewport(), Qt::RightButton, {}, at);
        // X11 asks for the menu on the press; the editor waits for the release.
        QContextMenuEvent early(QContextMenuEvent::Mouse, at, ed->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(ed->viewport(), &early);
        EXPECT_EQ(requests.count(), 0) << inGutter;
        QTest::mouseRelease(ed->viewport(), Qt::RightButton, {}, at);
        ASSERT_EQ(requests.count(), 1) << inGutter;
        EXPECT_EQ(requests.at(0).at(0).toPoint(), at);
        EXPECT_EQ(ed->blockBegin(), (ScreenPoint{3, 1}));
        EXPECT_EQ(ed->blockEnd(), (ScreenPoint{9, 2}));
        EXPECT_EQ(ed->caretXY(), (ScreenPoint{9, 2}));
    }

    // Without a custom handler, the menu given to the editor pops up at the pointer.
    ed->setContextMenuPolicy(Qt::DefaultContextMenu);
    QMenu menu;
    menu.addAction(QStringLiteral("Kopieren"));
    ed->setPopupMenu(&menu);
    QTest::mouseClick(ed->viewport(), Qt::RightButton, {}, centre({0, 4}));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST_F(MouseTest, LeftButtonInTheGutterDoesNothing)
{
    setText(kText, {4, 2});
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, QPoint(2, ed->lineHeight() * 3 + 2));
    EXPECT_EQ(ed->caretXY(), (ScreenPoint{4, 2}));
    EXPECT_FALSE(ed->selAvail());
}

TEST_F(MouseTest, WheelScrollsVerticallyTiltHorizontallyCtrlDoesNotZoom)
{
    setText(QStringList(500, QString(400, 'w')), {1, 1});
    const int pixelSize = ed->font().pixelSize();
    auto wheel = [this](QPoint delta, Qt::KeyboardModifiers mods) {
        const QPointF at = centre({4, 4});
        QWheelEvent e(at, ed->viewport()->mapToGlobal(at), QPoint(), delta, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(ed->viewport(), &e);
    };
    const int step = QApplication::wheelScrollLines();
    wheel({0, -120}, Qt::NoModifier);
    EXPECT_EQ(ed->editor().topLine(), step);
    wheel({0, -120}, Qt::ControlModifier);
    EXPECT_EQ(ed->editor().topLine(), 2 * step);
    EXPECT_EQ(ed->font().pixelSize(), pixelSize);
    wheel({-120, 0}, Qt::NoModifier);
    EXPECT_EQ(ed->editor().leftChar(), step);
    EXPECT_EQ(ed->caretXY(), (ScreenPoint{1, 1}));
}

TEST_F(MouseTest, SmallWheelTurnsAndTouchpadPixelsAddUp)
{
    setText(QStringList(500, QString(400, 'w')), {1, 1});
    auto wheel = [this](QPoint pixels, QPoint angle) {
        const QPointF at = centre({4, 4});
        QWheelEvent e(at, ed->viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(ed->viewport(), &e);
    };
    const int step = QApplication::wheelScrollLines();
    // A high-resolution wheel: eight turns of 15 make one notch, in either direction.
    for (int i = 0; i < 8; ++i)
        wheel({}, {0, -15});
    EXPECT_EQ(ed->editor().topLine(), step);
    for (int i = 0; i < 8; ++i)
        wheel({}, {0, 15});
    EXPECT_EQ(ed->editor().topLine(), 0);

    // A touchpad: the pixels count (not the angle beside them), a line's height makes a line.
    const int h = ed->lineHeight();
    wheel({0, -(h - 1)}, {0, -120});
    EXPECT_EQ(ed->editor().topLine(), 0);
    wheel({0, -2}, {0, -120});
    EXPECT_EQ(ed->editor().topLine(), 1);
    wheel({-int(std::ceil(3 * ed->charWidth())), 0}, {-120, 0});
    EXPECT_EQ(ed->editor().leftChar(), 3);
}

} // namespace

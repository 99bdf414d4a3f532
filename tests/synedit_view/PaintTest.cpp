// What the editor draws: token colours, current line, selection, bracket pair, search marks,
// the gutter's numbers and change bars, and the caret.
#include "EditorFixture.h"
#include "SynGutter.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <algorithm>

namespace {

constexpr QRgb White = 0xFFFFFF;
constexpr QRgb CurrentLine = 0xDBDBDB;
constexpr QRgb Selected = 0x93C9FF;
constexpr QRgb BracketBack = 0xFFAC84;
constexpr QRgb MatchBack = 0xFF8A8A;
constexpr QRgb IdentifierInk = 0x1E1E1E;
constexpr QRgb NumberInk = 0x00008C;
constexpr QRgb StringSymbolInk = 0x950000;

using PaintTest = EditorFixture;

TEST_F(PaintTest, TokensAreDrawnInTheColoursOfTheirKind)
{
    struct Case
    {
        const char *line;
        int column;
        QRgb ink;
    };
    const Case cases[] = {
        {"für", 0, IdentifierInk},     {"für", 1, StringSymbolInk},   {"für", 2, IdentifierInk},
        {"'abc'", 0, StringSymbolInk}, {"'abc'", 2, StringSymbolInk}, {"12.5", 0, NumberInk},
        {"12.5", 3, NumberInk},        {"$FF", 0, NumberInk},         {"$FF", 2, NumberInk},
        {"// x", 1, StringSymbolInk},  {"-- x", 0, StringSymbolInk},  {"'open", 4, StringSymbolInk},
        {"#13x", 1, StringSymbolInk},  {"x#1", 0, IdentifierInk},     {"Schön", 3, StringSymbolInk},
    };
    QStringList lines;
    for (const Case &c : cases)
        lines << QString::fromUtf8(c.line);
    lines << QString(); // the caret's line
    setText(lines, {1, int(lines.size())});
    const QImage image = shot();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QRect r = cell({i, cases[i].column});
        EXPECT_EQ(background(image, r), White) << cases[i].line;
        EXPECT_EQ(ink(image, r), std::vector<QRgb>{cases[i].ink})
            << cases[i].line << " column " << cases[i].column;
    }
}

TEST_F(PaintTest, CurrentLineIsGreyAndTheSelectionKeepsTokenColoursOverEverything)
{
    setText({"für man", "man für", "x"}, {1, 1});
    auto *markup = new TSynEditMarkupHighlightAll(ed.get());
    markup->markupInfo().background = QColor(0xFF, 0x8A, 0x8A);
    ed->markupManager().addMarkup(markup);
    markup->setSearchString("man");
    ed->setBlockBegin({2, 2});
    ed->setBlockEnd({6, 2}); // "an f": inside the match and beyond it
    ed->clearFocus();
    const QImage image = shot();

    EXPECT_EQ(background(image, cell({2, 0})), White);
    EXPECT_EQ(background(image, cell({1, 29})), CurrentLine); // the whole caret line
    EXPECT_EQ(background(image, cell({1, 0})), MatchBack);    // match on the current line
    EXPECT_EQ(background(image, cell({0, 4})), MatchBack);
    for (int x = 1; x <= 4; ++x)
        EXPECT_EQ(background(image, cell({1, x})), Selected) << x;
    EXPECT_EQ(ink(image, cell({1, 4})), std::vector<QRgb>{IdentifierInk}); // "f" stays
    EXPECT_EQ(ink(image, cell({1, 1})), std::vector<QRgb>{IdentifierInk});
    EXPECT_EQ(background(image, cell({1, 5})), CurrentLine);
}

TEST_F(PaintTest, HighlightAllMarksNonOverlappingCaseInsensitiveAsciiMatches)
{
    struct Case
    {
        const char *line;
        const char *search;
        const char *marked; // 'x' under every marked column
    };
    const Case cases[] = {
        {"aaaaa", "aa", "xxxx "},
        {"Man MAN man", "mAn", "xxx xxx xxx"},
        {"Äpfel äpfel", "äpfel", "      xxxxx"}, // only ASCII letters ignore case
        {"abc", "", "   "},
        {"ab ab", "abc", "     "},
    };
    auto *markup = new TSynEditMarkupHighlightAll(ed.get());
    markup->markupInfo().background = QColor(0xFF, 0x8A, 0x8A);
    ed->markupManager().addMarkup(markup);
    for (const Case &c : cases) {
        setText({QString::fromUtf8(c.line), ""}, {1, 2});
        markup->setSearchString(c.search);
        const QImage image = shot();
        const QString line = QString::fromUtf8(c.line);
        for (int x = 0; x < line.size(); ++x)
            EXPECT_EQ(background(image, cell({0, x})), c.marked[x] == 'x' ? MatchBack : White)
                << c.line << " / " << c.search << " column " << x;
    }
}

TEST_F(PaintTest, MatchesAreFoundAgainAfterScrollingAndEditing)
{
    QStringList lines(300, QStringLiteral("nichts"));
    lines[250] = QStringLiteral("ein div hier");
    setText(lines, {1, 1});
    auto *markup = new TSynEditMarkupHighlightAll(ed.get());
    markup->markupInfo().background = QColor(0xFF, 0x8A, 0x8A);
    ed->markupManager().addMarkup(markup);
    markup->setSearchString("div");
    ed->editor().setTopLine(244);
    EXPECT_EQ(background(shot(), cell({250, 4})), MatchBack);

    ed->setCaretXY({1, 250});
    ed->editor().typeText("div");
    ed->clearFocus();
    EXPECT_EQ(background(shot(), cell({249, 0})), MatchBack);
}

TEST_F(PaintTest, BracketPairNextToTheCaretIsBoldOnOrange)
{
    const QString line =
        QStringLiteral("   Klick Links oder rechts neben der Klammer -> ( Schön )");
    const int open = int(line.indexOf('(')), close = int(line.indexOf(')'));
    struct Case
    {
        QString text;
        int caret;
        int first, second; // highlighted columns, -1 for none
    };
    const Case cases[] = {
        {line, open, open, close},      // caret before "("
        {line, open + 1, open, close},  // caret after "("
        {line, close + 1, open, close}, // caret after ")"
        {line, open + 3, -1, -1},       // inside the word
        {"x ( y", 3, -1, -1},           // no partner
        {"'a(b' )", 3, -1, -1},         // "(" in a string, ")" outside
        {"(a) 'q'", 4, 4, 6},           // left of the caret is a blank: the quote right of it
        {"[()]", 1, 0, 3},              // left of the caret first
    };
    for (const Case &c : cases) {
        setText({c.text, "z"});
        ed->editor().setCaret({0, c.caret}); // the table counts columns from 0
        const QImage image = shot();
        for (int x = 0; x < c.text.size(); ++x) {
            const bool lit = x == c.first || x == c.second;
            EXPECT_EQ(background(image, cell({0, x})), lit ? BracketBack : CurrentLine)
                << c.text.toStdString() << " caret " << c.caret << " column " << x;
        }
    }

    // Far into a long line, beyond what the search may read from the line's start.
    const int far = 5 << 20;
    setText({QString(far, 'x') + " ( Schön )", "z"}, {far + 3, 1});
    ed->editor().setLeftChar(far - 11);
    const QImage longShot = shot();
    EXPECT_EQ(background(longShot, cell({0, far + 1})), BracketBack);
    EXPECT_EQ(background(longShot, cell({0, far + 9})), BracketBack);

    // Bold: the highlighted bracket has more ink than the same bracket unlit.
    setText({"( )", "z"}, {2, 1});
    const int lit = histogram(shot(), cell({0, 0}))[0x950000];
    setText({"( )", "z"}, {1, 2});
    const int plain = histogram(shot(), cell({0, 0}))[0x950000];
    EXPECT_GT(lit, plain);
}

TEST_F(PaintTest, GutterWidthFollowsTheDigitsOfTheLineCountAndTheFont)
{
    auto numbersWidth = [this](int digits) {
        return int(std::lround(digits * ed->charWidth())) + 1;
    };
    struct Case
    {
        int lines;
        int digits;
    };
    for (const Case c : {Case{1, 2}, Case{99, 2}, Case{100, 3}, Case{12345, 5}}) {
        setText(QStringList(c.lines, "a"));
        EXPECT_EQ(ed->gutterWidth(), numbersWidth(c.digits) + 4) << c.lines;
    }

    // Adding the 100th line widens the numbers by one digit.
    setText(QStringList(99, "a"), {1, 99});
    const int before = ed->gutterWidth();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(ed.get(), &enter);
    EXPECT_EQ(ed->lineCount(), 100);
    EXPECT_EQ(ed->gutterWidth() - before, numbersWidth(3) - numbersWidth(2));

    // At 30 points with 120 lines: three digits of the larger font.
    setText(QStringList(120, "a"), {3, 7});
    QFont big = ed->font();
    big.setPointSize(30);
    ed->setFont(big);
    const qreal wide = QFontMetricsF(big).horizontalAdvance('M');
    EXPECT_EQ(ed->charWidth(), wide);
    EXPECT_EQ(ed->gutterWidth(), int(std::lround(3 * wide)) + 1 + 4);
    EXPECT_EQ(ed->caretXY(), (ScreenPoint{3, 7}));
}

TEST_F(PaintTest, GutterShowsGreyNumbersAndChangeBarsThatTurnGreenWhenSaved)
{
    setText({"eins", "zwei", "drei"}, {5, 2});
    auto barColour = [this](int line) {
        const int x = synview::SynGutter::lineNumberWidth(ed->lineCount(), ed->charWidth());
        const QRect bar(x, (line - 1) * ed->lineHeight(), 4, ed->lineHeight());
        return background(shot(), bar);
    };
    auto numbersInk = [this](int line) {
        const int w = synview::SynGutter::lineNumberWidth(ed->lineCount(), ed->charWidth());
        return ink(shot(), QRect(0, (line - 1) * ed->lineHeight(), w, ed->lineHeight()));
    };
    EXPECT_EQ(numbersInk(1), std::vector<QRgb>{0xC8C8C8});
    EXPECT_EQ(barColour(2), White); // loading marks nothing

    ed->editor().typeText("!");
    EXPECT_EQ(barColour(1), White);
    EXPECT_EQ(barColour(2), 0x970000u);
    EXPECT_EQ(background(shot(), cell({1, 0})), CurrentLine);

    ed->markTextAsSaved();
    EXPECT_EQ(barColour(2), 0x11FF11u);
    EXPECT_EQ(barColour(3), White);

    ed->setCaretXY({1, 3});
    ed->editor().typeText("x");
    EXPECT_EQ(barColour(2), 0x11FF11u);
    EXPECT_EQ(barColour(3), 0x970000u);
    // No current-line marking in the gutter.
    const int w = synview::SynGutter::lineNumberWidth(ed->lineCount(), ed->charWidth());
    EXPECT_EQ(background(shot(), QRect(0, 2 * ed->lineHeight(), w, ed->lineHeight())), White);
}

TEST_F(PaintTest, CaretIsALineInInsertModeAndABlockInOverwriteMode)
{
    setText({"abc", ""}, {2, 2});
    ed->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return ed->hasFocus(); }));
    const QRect c = cell({1, 1});
    ed->setCaretXY({2, 2}); // restarts the blink: the caret shows now
    QImage image = shot();
    const auto line = histogram(image, QRect(c.left() - 1, c.top(), 3, c.height()));
    EXPECT_GE(line.count(0) ? line.at(0) : 0, c.height()); // a black line at the cell's left
    EXPECT_EQ(background(image, c.adjusted(3, 0, 0, 0)), CurrentLine);

    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QCoreApplication::sendEvent(ed.get(), &insert);
    ASSERT_FALSE(ed->editor().insertMode());
    image = shot();
    EXPECT_EQ(background(image, c), 0xFFFFFF & ~CurrentLine); // the cell inverted
}

TEST_F(PaintTest, MarginLineAfterColumn200IsWhite)
{
    setText({QString(250, 'a'), QString()}, {1, 2});
    ed->editor().setLeftChar(179);
    const QImage image = shot();
    const int x = ed->pixelOf({0, 200}).x();
    // Unseen on white; on the grey caret line the white stroke stands between two grey cells.
    EXPECT_EQ(background(image, QRect(x, 0, 1, ed->lineHeight())), White);
    EXPECT_EQ(background(image, QRect(x, ed->lineHeight(), 1, ed->lineHeight())), White);
    EXPECT_EQ(background(image, QRect(x + 2, ed->lineHeight(), 1, ed->lineHeight())), CurrentLine);
    EXPECT_EQ(background(image, QRect(x - 2, ed->lineHeight(), 1, ed->lineHeight())), CurrentLine);
}

TEST_F(PaintTest, GlyphsWiderThanTheirCellsStayInThem)
{
    // The replacement character, and glyphs of one cell that the fallback font draws over two
    // or three cells (a long arrow, a quadruple integral).
    const char32_t glyphs[] = {U'\uFFFD', U'\u27FF', U'\u2A0C'};
    const QFontMetricsF metrics(ed->font());
    ASSERT_GT(metrics.horizontalAdvance(QString::fromUcs4(&glyphs[1], 1)), 1.5 * ed->charWidth());
    QStringList lines;
    for (const char32_t cp : glyphs)
        lines << QString::fromUcs4(&cp, 1) + QStringLiteral("  x");
    lines << QString();
    setText(lines, {1, int(lines.size())});
    const QImage image = shot();
    for (int i = 0; i < int(std::size(glyphs)); ++i) {
        EXPECT_FALSE(ink(image, cell({i, 0})).empty()) << i;
        EXPECT_TRUE(ink(image, cell({i, 1})).empty()) << i;
        EXPECT_TRUE(ink(image, cell({i, 2})).empty()) << i;
    }
}

TEST_F(PaintTest, LongLineIsColouredFromTheMiddleAsFromItsStart)
{
    // Far beyond the slicer's checkpoints: quotes before the visible part decide strings.
    QString line = QStringLiteral("x = 'a'; ").repeated(20000);
    const int at = int(line.size());
    line += QStringLiteral("für 12.5 'str' ü");
    line += QString(5000, 'y');
    setText({line, ""}, {1, 2});
    ed->editor().setLeftChar(at - 6);
    const QImage image = shot();
    const QRgb expected[] = {IdentifierInk, StringSymbolInk, IdentifierInk, 0, NumberInk,
                             NumberInk,     NumberInk,       NumberInk,     0, StringSymbolInk};
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const auto colours = ink(image, cell({0, at + i}));
        if (expected[i] == 0)
            EXPECT_TRUE(colours.empty()) << i;
        else
            EXPECT_EQ(colours, std::vector<QRgb>{expected[i]}) << i;
    }
}

// Runs of bytes that no byte class breaks (NUL bytes, one identifier): the end of a long line
// is coloured and placed as the same end of a short line.
TEST_F(PaintTest, EndOfALongUnbrokenLineLooksLikeTheSameEndOfAShortOne)
{
    const std::string tail = "ab 12.5 'str' \xE4\xB8\xAD x";
    for (const char filler : {'\0', 'a'}) {
        const auto screenAtEnd = [&](std::size_t fillerBytes) {
            ed->setText(std::string(fillerBytes, filler) + tail + "\nx");
            ed->setCaretXY({1, 2});
            ed->clearFocus();
            const std::int64_t width = ed->editor().columns().width(0);
            ed->editor().setLeftChar(width - 41);
            return shot();
        };
        const QImage shortLine = screenAtEnd(100);
        const QImage longLine = screenAtEnd(300000);
        EXPECT_EQ(longLine, shortLine) << int(filler);
        EXPECT_FALSE(ink(longLine, cell({0, ed->editor().leftChar() + 40})).empty());
    }
}

} // namespace

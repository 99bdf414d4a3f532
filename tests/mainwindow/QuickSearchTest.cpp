// The quick search: the live count and highlight, the jump on Enter or a click on the count,
// and the double click, through the real window and key and mouse events.
#include "MainWindowFixture.h"

#include "SynEditMarkup.h"
#include "TSynEdit.h"

#include <QSignalSpy>

namespace {

class QuickSearchTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(activate());
        form->SynEdit->setLines(kText);
        form->SynEdit->setCaretXY({1, 1});
        TSynEditMarkupManager &manager = form->SynEdit->markupManager();
        markup = dynamic_cast<TSynEditMarkupHighlightAll *>(manager.markup(manager.count() - 1));
        ASSERT_NE(markup, nullptr);
    }

    // Replaces the box's text by typing: select all, then the characters one by one.
    void type(const QString &text)
    {
        form->Suchen->setFocus();
        form->Suchen->selectAll();
        if (text.isEmpty())
            QTest::keyClick(form->Suchen, Qt::Key_Delete);
        for (const QChar c : text) // Latin-1 letters have their upper case as key code
            QTest::sendKeyEvent(QTest::Click, form->Suchen, Qt::Key(c.toUpper().unicode()),
                                QString(c), Qt::NoModifier);
        ASSERT_EQ(form->Suchen->text(), text);
    }

    void enter() { QTest::keyClick(form->Suchen, Qt::Key_Return); }

    // The occurrences the highlight marks on a line, as "start-end" byte ranges.
    std::string marked(int line) const
    {
        SynByteRanges ranges;
        const syn::Document &doc = form->SynEdit->editor().document();
        markup->rangesInLine(doc, line, 0, doc.lineLength(line), ranges);
        std::string out;
        for (const auto &[from, to] : ranges)
            out += std::to_string(from) + "-" + std::to_string(to) + " ";
        return out;
    }

    std::string selection() const
    {
        const TSynEdit *ed = form->SynEdit;
        if (!ed->selAvail())
            return "none @" + std::to_string(ed->caretX()) + "," + std::to_string(ed->caretY());
        return std::to_string(ed->blockBegin().x) + "," + std::to_string(ed->blockBegin().y) + "-" +
               std::to_string(ed->blockEnd().x) + "," + std::to_string(ed->blockEnd().y);
    }

    const QStringList kText = {
        "ab AB aB",      // 1
        "\u00e4 \u00c4", // 2: ä Ä
        "aaaa",          // 3
        "x  ab",         // 4
        "ende",          // 5
    };
    TSynEditMarkupHighlightAll *markup = nullptr;
};

TEST_F(QuickSearchTest, CountIgnoresAsciiCaseOnlyTrimsAndNeverOverlaps)
{
    struct Case
    {
        QString typed;
        const char *label;
        const char *searchString;
    };
    const Case cases[] = {
        {"ab", "[ 4 ]", "ab"},
        {"AB", "[ 4 ]", "AB"},
        {"\u00e4", "[ 1 ]", "\u00e4"}, // Ä is no match: only A-Z are folded
        {"aa", "[ 2 ]", "aa"},         // aaaa holds two, not three
        {"  ab", "[ 4 ]", "ab"},       // counted and highlighted without the blanks
        {"   ", "[0]", ""},
        {"zzz", "[ 0 ]", "zzz"},
        {"", "[0]", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        type(c.typed);
        EXPECT_EQ(form->Gefunden->text(), c.label);
        EXPECT_EQ(markup->searchString(), c.searchString);
        EXPECT_EQ(markup->searchOptions(), 0u);
    }

    type("ab");
    EXPECT_EQ(marked(0), "0-2 3-5 6-8 ");
    type("\u00e4");
    EXPECT_EQ(marked(1), "0-2 "); // ä, not Ä
    type("aa");
    EXPECT_EQ(marked(2), "0-2 2-4 ");
}

TEST_F(QuickSearchTest, TypingNeverMovesTheCaretButBlanksOnlyEmptyTheSelection)
{
    form->SynEdit->setBlockBegin({1, 3});
    form->SynEdit->setBlockEnd({3, 3});
    type("ab");
    EXPECT_EQ(selection(), "1,3-3,3");
    type(" ");
    EXPECT_EQ(selection(), "none @3,3");
    EXPECT_EQ(form->Gefunden->text(), "[0]");

    // Editing the document does not recount.
    type("ende");
    form->SynEdit->setCaretXY({1, 1});
    form->SynEdit->editor().typeText("ende ");
    EXPECT_EQ(form->Gefunden->text(), "[ 1 ]");
}

TEST_F(QuickSearchTest, EnterWalksThroughMatchesByUnicodeCaseAndWrapsToTheTop)
{
    QSignalSpy returnPressed(form->Suchen, &QLineEdit::returnPressed);
    struct Step
    {
        QString typed; // replaces the box text when not null
        ScreenPoint caretBefore;
        const char *selected;
    };
    const Step steps[] = {
        {"ab", {1, 1}, "1,1-3,1"}, // directly at the caret
        {{}, {0, 0}, "4,1-6,1"},       {{}, {0, 0}, "7,1-9,1"},   {{}, {0, 0}, "4,4-6,4"},
        {{}, {0, 0}, "1,1-3,1"},       // wrapped to the top
        {"\u00e4", {1, 1}, "1,2-2,2"}, // both ä and Ä by Unicode rules
        {{}, {0, 0}, "3,2-4,2"},       {"aa", {1, 3}, "1,3-3,3"}, {{}, {0, 0}, "3,3-5,3"},
        {" ab", {1, 1}, "3,1-6,1"}, // untrimmed: " AB" is the first with a space
        {{}, {0, 0}, "6,1-9,1"},       {"  ", {1, 1}, "2,4-4,4"}, // two spaces in a row
        {"zzz", {3, 2}, "none @1,1"},                             // nowhere: caret to the top
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.typed.toStdString() + " " + s.selected);
        if (!s.typed.isNull()) {
            type(s.typed);
            form->SynEdit->setCaretXY(s.caretBefore);
        }
        const QString label = form->Gefunden->text();
        enter();
        EXPECT_EQ(selection(), s.selected);
        EXPECT_EQ(markup->searchString(),
                  s.typed.isNull() ? markup->searchString() : s.typed.toStdString());
        EXPECT_EQ(form->Gefunden->text(), label); // a jump does not recount
        EXPECT_TRUE(form->Suchen->hasFocus());
        EXPECT_EQ(form->Zeile->text(), QString::number(form->SynEdit->caretY()));
        EXPECT_EQ(form->Spalte->text(), QString::number(form->SynEdit->caretX()));
    }
    EXPECT_EQ(returnPressed.count(), 0); // Enter is consumed
    EXPECT_EQ(form->Gefunden->text(), "[ 0 ]");

    // An empty box: nothing at all.
    type("ab");
    enter();
    type("");
    form->SynEdit->setBlockBegin({1, 5});
    form->SynEdit->setBlockEnd({3, 5});
    enter();
    EXPECT_EQ(selection(), "1,5-3,5");
    EXPECT_EQ(markup->searchString(), "");
    EXPECT_EQ(form->Gefunden->text(), "[0]");
}

TEST_F(QuickSearchTest, ClickOnTheCountJumpsLikeEnter)
{
    type("ab");
    form->SynEdit->setCaretXY({2, 1});
    QTest::mouseClick(form->Gefunden, Qt::LeftButton);
    EXPECT_EQ(selection(), "4,1-6,1");
    QTest::mouseClick(form->Gefunden, Qt::LeftButton);
    EXPECT_EQ(selection(), "7,1-9,1");
}

TEST_F(QuickSearchTest, DoubleClickPutsTheWordIntoTheBoxAndCountsIt)
{
    TSynEdit *ed = form->SynEdit;
    ed->setLines({"eins zwei eins", "", "zwei"});
    ed->setFocus();
    auto at = [ed](syn::Point p) {
        return ed->pixelOf(p) + QPoint(int(ed->charWidth() / 2), ed->lineHeight() / 2);
    };
    QSignalSpy changes(form->Suchen, &QLineEdit::textChanged);

    QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, at({0, 6}));
    EXPECT_EQ(form->Suchen->text(), "zwei");
    EXPECT_EQ(form->Gefunden->text(), "[ 2 ]");
    EXPECT_EQ(markup->searchString(), "zwei");
    EXPECT_EQ(selection(), "6,1-10,1"); // the selection stays
    EXPECT_TRUE(ed->hasFocus());
    EXPECT_EQ(changes.count(), 1);

    QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, at({2, 1}));
    EXPECT_EQ(changes.count(), 1); // the same word again: no change

    // Where the editor selects nothing, the box keeps its text.
    QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, at({1, 2}));
    EXPECT_EQ(form->Suchen->text(), "zwei");
}

} // namespace

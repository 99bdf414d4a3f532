// The search-and-replace area: unfolding and folding, replace-all with its report, one undo.
#include "MainWindowFixture.h"

#include "TSynEdit.h"

namespace {

class ReplaceTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(activate());
        form->MenuItem2->trigger();
        settle();
    }

    // Types both texts into their boxes and clicks Los.
    void replace(const QString &searched, const QString &replacement)
    {
        for (QLineEdit *box : {form->SuchenEdit, form->ErsetzenEdit}) {
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
        }
        typeInto(form->SuchenEdit, searched);
        typeInto(form->ErsetzenEdit, replacement);
        QTest::mouseClick(form->Los, Qt::LeftButton);
    }

    // Latin-1 letters have their upper case as key code.
    static void typeInto(QLineEdit *box, const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }

    QString text() const { return form->SynEdit->lines().join('\n'); }
};

TEST_F(ReplaceTest, ReplacesEveryOccurrenceByUnicodeCaseAndReportsBothTexts)
{
    struct Case
    {
        QString before, searched, replacement, after;
    };
    const Case cases[] = {
        {"abc ABC\naBc", "abc", "x", "x x\nx"}, {"\u00e4 \u00c4", "\u00e4", "ae", "ae ae"},
        {"aaa", "a", "aa", "aaaaaa"}, // inserted text is not searched again
        {"abc cab", "ab", "X", "Xc cX"},        {"a b", " ", "  ", "a  b"},
        {"nichts", "zzz", "y", "nichts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.searched.toStdString());
        form->SynEdit->setLines(c.before.split('\n'));
        form->SynEdit->setCaretXY({3, 1});
        replace(c.searched, c.replacement);
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(form->GesuchtErsetzt->text(),
                  "Gesucht: " + c.searched + "\r\nErsetzt: " + c.replacement);
        EXPECT_TRUE(form->SuchenEdit->text().isEmpty());
        EXPECT_TRUE(form->ErsetzenEdit->text().isEmpty());
        EXPECT_TRUE(form->SynEdit->hasFocus());
        EXPECT_EQ(form->Zeile->text(), QString::number(form->SynEdit->caretY()));
        EXPECT_EQ(form->Spalte->text(), QString::number(form->SynEdit->caretX()));
    }
    // With no match the caret was put at the top and stays there.
    EXPECT_EQ(form->SynEdit->caretXY(), (ScreenPoint{1, 1}));
    EXPECT_FALSE(form->SynEdit->selAvail());
    EXPECT_GT(form->GesuchtErsetzt->height(), 2 * form->GesuchtErsetzt->fontMetrics().height() - 1);
}

TEST_F(ReplaceTest, LastReplacementIsSelectedAndOneUndoRestoresAll)
{
    form->SynEdit->setLines({"eins zwei", "zwei drei", "vier"});
    replace("zwei", "2");
    EXPECT_EQ(text(), "eins 2\n2 drei\nvier");
    EXPECT_EQ(form->SynEdit->selText(), "2");
    EXPECT_EQ(form->SynEdit->caretXY(), (ScreenPoint{2, 2}));
    QTest::keyClick(form->SynEdit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "eins zwei\nzwei drei\nvier");
}

TEST_F(ReplaceTest, AnEmptyBoxDoesNothingAtAll)
{
    form->SynEdit->setLines({"abc"});
    form->SynEdit->setCaretXY({2, 1});
    for (const auto &[searched, replacement] :
         {std::pair<QString, QString>{"abc", ""}, {"", "x"}}) {
        replace(searched, replacement);
        EXPECT_EQ(text(), "abc");
        EXPECT_EQ(form->SynEdit->caretXY(), (ScreenPoint{2, 1}));
        EXPECT_EQ(form->GesuchtErsetzt->text(), "Gesucht... Ersetzt...");
        EXPECT_EQ(form->SuchenEdit->text(), searched);
        EXPECT_EQ(form->ErsetzenEdit->text(), replacement);
    }
}

TEST_F(ReplaceTest, PanelFoldsWithXAndUnfoldsFromTheMenuKeepingItsContents)
{
    EXPECT_EQ(form->Panel1->height(), 130);
    EXPECT_EQ(form->SynEdit->geometry().top(), 130);
    form->MenuItem2->trigger(); // already open: stays
    settle();
    EXPECT_EQ(form->Panel1->height(), 130);

    form->SynEdit->setLines({"abc"});
    replace("b", "B");
    form->SuchenEdit->setText("halb");
    QTest::mouseClick(form->Ui::Form1::x, Qt::LeftButton);
    settle();
    EXPECT_EQ(form->Panel1->height(), 27);
    EXPECT_EQ(form->SynEdit->geometry().top(), 27);
    EXPECT_TRUE(form->SynEdit->hasFocus()); // folding moves no focus

    form->MenuItem2->trigger();
    settle();
    EXPECT_EQ(form->Panel1->height(), 130);
    EXPECT_EQ(form->GesuchtErsetzt->text(), "Gesucht: b\r\nErsetzt: B");
    EXPECT_EQ(form->SuchenEdit->text(), "halb");
}

} // namespace

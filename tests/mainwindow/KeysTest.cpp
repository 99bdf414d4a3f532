// The keys people bring from other editors: Ctrl+F, Ctrl+G, Ctrl+L and Ctrl+H lead to the boxes
// of the bar, Esc leads back to the editor, and the editor's own keys stay as they are.
#include "MainWindowFixture.h"

#include "TSynEdit.h"

namespace {

class KeysTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(activate());
        form->SynEdit->setLines({"eins", "zwei", "drei"});
        form->SynEdit->setCaretXY({2, 2});
        form->SynEdit->setFocus();
    }

    QString text() const { return form->SynEdit->lines().join('\n'); }

    // Sends the key to the widget that has the focus, as the keyboard would.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    }
};

TEST_F(KeysTest, CtrlFGLAndHLeadToTheirBoxWithItsTextSelectedAndTypingGoesThere)
{
    const struct
    {
        Qt::Key key;
        QLineEdit *box;
        int panelHeight;
    } cases[] = {
        {Qt::Key_F, form->Suchen, 27},
        {Qt::Key_G, form->Zeile, 27},
        {Qt::Key_L, form->Zeile, 27},
        {Qt::Key_H, form->SuchenEdit, 130},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        form->SynEdit->setFocus();
        form->Suchen->setText("zw");
        form->SuchenEdit->setText("alt");
        press(c.key, Qt::ControlModifier);
        EXPECT_TRUE(c.box->hasFocus());
        EXPECT_EQ(c.box->selectedText(), c.box->text());
        EXPECT_EQ(form->Panel1->height(), c.panelHeight);

        QTest::keyClicks(QApplication::focusWidget(), "3");
        EXPECT_EQ(c.box->text(), "3");
        EXPECT_EQ(text(), "eins\nzwei\ndrei");
        form->xClick(form->Ui::Form1::x);
        settle();
    }
}

TEST_F(KeysTest, EscInABoxOfTheBarGivesTheFocusBackToTheEditor)
{
    form->MenuItem2Click(form->MenuItem2);
    for (QLineEdit *box :
         {form->Suchen, form->Zeile, form->Spalte, form->SuchenEdit, form->ErsetzenEdit}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        box->setText("2");
        press(Qt::Key_Escape);
        EXPECT_TRUE(form->SynEdit->hasFocus());
        EXPECT_EQ(box->text(), "2");
    }
    EXPECT_EQ(form->SynEdit->caretXY(), (ScreenPoint{2, 2}));
    EXPECT_EQ(text(), "eins\nzwei\ndrei");
}

TEST_F(KeysTest, CtrlYStillDeletesTheLine)
{
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(text(), "eins\ndrei");
    EXPECT_TRUE(form->SynEdit->hasFocus());
}

} // namespace

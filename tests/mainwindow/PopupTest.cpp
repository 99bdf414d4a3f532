// The editor's context menu: opened by the right button, its clipboard, font and window items.
#include "MainWindowFixture.h"

#include "TSynEdit.h"
#include "unit2.h"

#include <QClipboard>
#include <QMenu>

namespace {

class PopupTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(activate());
        form->SynEdit->setLines({"eins zwei drei", "vier"});
        form->SynEdit->setFocus();
    }

    QPoint cellCentre(syn::Point at) const
    {
        const TSynEdit *ed = form->SynEdit;
        return ed->pixelOf(at) + QPoint(int(ed->charWidth() / 2), ed->lineHeight() / 2);
    }

    // Right-clicks at the given cell and chooses the item from the menu that opened.
    void choose(QAction *item, QPoint at)
    {
        QTest::mouseClick(form->SynEdit->viewport(), Qt::RightButton, {}, at);
        ASSERT_TRUE(form->Popup->isVisible());
        QTest::mouseClick(form->Popup, Qt::LeftButton, {},
                          form->Popup->actionGeometry(item).center());
        EXPECT_FALSE(form->Popup->isVisible());
    }
};

TEST_F(PopupTest, CutCopyAndPasteActAtTheCaretNotAtTheClick)
{
    TSynEdit *ed = form->SynEdit;
    QClipboard *clipboard = QGuiApplication::clipboard();

    ed->setBlockBegin({6, 1});
    ed->setBlockEnd({10, 1}); // "zwei"
    choose(form->Ausschneiden, cellCentre({1, 1}));
    EXPECT_EQ(clipboard->text(), "zwei");
    EXPECT_EQ(ed->lineText(0), "eins  drei");
    EXPECT_EQ(ed->editor().document().changeMark(0), syn::ChangeMark::Modified);
    EXPECT_EQ(ed->editor().document().changeMark(1), syn::ChangeMark::None);

    // Copy without a selection leaves the clipboard alone.
    clipboard->setText("vorher");
    ed->setCaretXY({1, 2});
    choose(form->Kopieren, cellCentre({0, 2}));
    EXPECT_EQ(clipboard->text(), "vorher");

    // Paste goes to the caret (line 2, column 1), not to the right-clicked cell.
    choose(form->Einfugen, cellCentre({0, 2}));
    EXPECT_EQ(ed->lineText(1), "vorhervier");
    EXPECT_EQ(ed->lineText(0), "eins  drei");

    ed->setBlockBegin({1, 1});
    ed->setBlockEnd({5, 1});
    choose(form->Kopieren, cellCentre({1, 8}));
    EXPECT_EQ(clipboard->text(), "eins");
    EXPECT_EQ(ed->blockBegin(), (ScreenPoint{1, 1}));
    EXPECT_EQ(ed->blockEnd(), (ScreenPoint{5, 1}));

    // Undo: first the paste, then the cut.
    QTest::keyClick(ed, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(ed, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ed->lines(), QStringList({"eins zwei drei", "vier"}));
}

TEST_F(PopupTest, FontItemsChangeTheEditorAloneAndKeepTheCaret)
{
    TSynEdit *ed = form->SynEdit;
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QString("Zeile %1").arg(i);
    ed->setLines(lines);
    ed->setCaretXY({4, 3});
    const QFont panelFont = form->Suchen->font();
    const int gutterBefore = ed->gutterWidth();

    const struct
    {
        QAction *item;
        const char *family;
        int points;
    } steps[] = {
        {form->Text30, "Roboto Mono", 30},    {form->MenuItem4, "Consolas", 30},
        {form->MenuItem3, "Roboto Mono", 30}, {form->Text8, "Roboto Mono", 8},
        {form->Text9, "Roboto Mono", 9},      {form->Text10, "Roboto Mono", 10},
        {form->Text11, "Roboto Mono", 11},    {form->Text12, "Roboto Mono", 12},
        {form->Text15, "Roboto Mono", 15},    {form->Text20, "Roboto Mono", 20},
        {form->Text25, "Roboto Mono", 25},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.item->objectName().toStdString());
        choose(s.item, cellCentre({0, 0}));
        EXPECT_EQ(ed->font().family(), s.family);
        EXPECT_EQ(ed->font().pointSize(), s.points);
        EXPECT_EQ(ed->caretXY(), (ScreenPoint{4, 3}));
        EXPECT_EQ(form->Zeile->text(), "3");
        EXPECT_EQ(form->Spalte->text(), "4");
        EXPECT_EQ(form->Suchen->font(), panelFont);
        EXPECT_EQ(form->Memo1->font().pointSize(), 11);
        if (s.item == form->Text30) { // three digits of the large font
            EXPECT_GE(ed->gutterWidth(), gutterBefore * 2);
        }
    }
}

TEST_F(PopupTest, SearchReplaceItemUnfoldsThePanelAndAboutItemShowsTheWindowNonModally)
{
    TForm2 about(form.get());
    form->setAboutWindow(&about);

    choose(form->MenuItem2, cellCentre({0, 1}));
    settle();
    EXPECT_EQ(form->Panel1->height(), 130);

    choose(form->MenuItem1, cellCentre({0, 1}));
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The main window stays usable meanwhile.
    form->Suchen->setFocus();
    QTest::keyClicks(form->Suchen, "vier");
    EXPECT_EQ(form->Gefunden->text(), "[ 1 ]");
}

// Each separator of the open menu is drawn as a plain line, pixel for pixel as the separator of a
// menu built with addSeparator() alone (a text on a separator would be drawn beside its line).
TEST_F(PopupTest, SeparatorsAreDrawnAsPlainLines)
{
    QTest::mouseClick(form->SynEdit->viewport(), Qt::RightButton, {}, cellCentre({0, 0}));
    QMenu *popup = form->Popup;
    ASSERT_TRUE(popup->isVisible());
    const QImage shown = popup->grab().toImage();

    QMenu plain;
    plain.setFont(popup->font());
    plain.addAction("Ausschneiden");
    QAction *line = plain.addSeparator();
    plain.addAction("Kopieren");
    plain.setFixedWidth(popup->width());
    const QImage expected = plain.grab().toImage();
    const qreal scale = shown.devicePixelRatio();
    const auto part = [scale](const QImage &image, QRect rect) {
        return image.copy(QRect(rect.topLeft() * scale, rect.size() * scale));
    };
    const QRect lineRect = plain.actionGeometry(line);

    int separators = 0;
    for (QAction *item : popup->actions()) {
        if (!item->isSeparator())
            continue;
        ++separators;
        SCOPED_TRACE(item->objectName().toStdString());
        EXPECT_TRUE(item->text().isEmpty());
        const QRect rect = popup->actionGeometry(item);
        ASSERT_EQ(rect.size(), lineRect.size());
        EXPECT_EQ(part(shown, rect), part(expected, lineRect));
    }
    EXPECT_EQ(separators, 4);
    popup->close();
}

} // namespace

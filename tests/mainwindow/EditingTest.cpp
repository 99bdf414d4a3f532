// Editing through the real window: what the screen shows after each edit, paste without text,
// and files of no line and of one empty line, through to the bytes on disk after closing.
#include "MainWindowFixture.h"
#include "ShowMessage.h"
#include "TSynEdit.h"
#include "TempFolder.h"

#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QScreen>

namespace {

class EditingTest : public RecordedBoxesTest
{
protected:
    void SetUp() override
    {
        RecordedBoxesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(activate());
        ed = form->SynEdit;
        ed->setFocus();
    }

    // The editor's viewport as the window last painted it (the platform's copy of the window),
    // after the pending paints ran.
    QImage onScreen() const
    {
        QApplication::processEvents();
        QApplication::processEvents();
        const QWidget *view = ed->viewport();
        const QPoint at = view->mapTo(form.get(), QPoint(0, 0));
        return form->screen()
            ->grabWindow(form->winId(), at.x(), at.y(), view->width(), view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // The viewport painted afresh from the model, as it must look.
    QImage painted() const
    {
        return ed->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The two images agree everywhere but in the caret's cell (the caret blinks).
    void expectScreenShowsTheText(const std::string &what)
    {
        QImage screen = onScreen();
        QImage fresh = painted();
        ASSERT_EQ(screen.size(), fresh.size()) << what;
        const QPoint caret = ed->pixelOf(ed->editor().caret());
        const QRect caretCell(caret.x() - 2, caret.y(), int(ed->charWidth()) + 4, ed->lineHeight());
        for (QImage *image : {&screen, &fresh})
            for (int y = caretCell.top(); y <= caretCell.bottom(); ++y)
                for (int x = std::max(caretCell.left(), 0);
                     x <= caretCell.right() && x < image->width(); ++x)
                    image->setPixel(x, y, 0);
        EXPECT_TRUE(screen == fresh) << what << ": the screen shows a stale paint";
    }

    QString text() const { return QString::fromStdString(ed->editor().document().text()); }

    TSynEdit *ed = nullptr;
    TempFolder folder;
};

// Commands that change the text but leave the caret where it was, on a text that already has
// unsaved changes (so no other status changes either).
TEST_F(EditingTest, EditsThatKeepTheCaretRepaintTextLineCountAndChangeBars)
{
    struct Case
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        const char *text;
        const char *lines;
    };
    const Case cases[] = {
        {"Delete", Qt::Key_Delete, {}, "Y<html>\nzwei drei\nvier", "Zeilen: 3"},
        {"Ctrl+T", Qt::Key_T, Qt::ControlModifier, "<html>\nzwei drei\nvier", "Zeilen: 3"},
        {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, "zwei drei\nvier", "Zeilen: 2"},
        {"Ctrl+Shift+Y", Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, "\nzwei drei\nvier",
         "Zeilen: 3"},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "<html>\nzwei drei\nvier", "Zeilen: 3"},
    };
    for (const Case &c : cases) {
        ed->setLines({"<html>", "zwei drei", "vier"});
        ed->setCaretXY({1, 1});
        QTest::keyClicks(ed, "XY");
        QTest::keyClick(ed, Qt::Key_Left);
        QTest::keyClick(ed, Qt::Key_Left);
        ASSERT_EQ(text(), "XY<html>\nzwei drei\nvier");
        expectScreenShowsTheText(std::string(c.name) + " (before)");

        QTest::keyClick(ed, Qt::Key(c.key), c.mods);
        EXPECT_EQ(text(), c.text) << c.name;
        EXPECT_EQ(ed->caretXY(), (ScreenPoint{1, 1})) << c.name;
        EXPECT_EQ(form->Zeilen->text(), c.lines) << c.name;
        expectScreenShowsTheText(c.name);
    }
    // Undo and redo of a line deletion with the caret on the same place: lines and bars follow.
    ed->setLines({"a", "b"});
    ed->setCaretXY({1, 1});
    QTest::keyClick(ed, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form->Zeilen->text(), "Zeilen: 1");
    QTest::keyClick(ed, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Zeilen->text(), "Zeilen: 2");
    expectScreenShowsTheText("undo of Ctrl+Y");
    QTest::keyClick(ed, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Zeilen->text(), "Zeilen: 1");
    expectScreenShowsTheText("redo of Ctrl+Y");
}

// The document's change notice alone repaints: an edit made on the document, outside any
// command of the editor, shows at once.
TEST_F(EditingTest, AChangeOfTheDocumentAloneIsPainted)
{
    ed->setLines({"eins", "zwei", "drei"});
    ed->setCaretXY({1, 1});
    expectScreenShowsTheText("before");
    ed->editor().document().insert(ed->editor().document().lineStart(1) + 2, "XYZ");
    EXPECT_EQ(text(), "eins\nzwXYZei\ndrei");
    expectScreenShowsTheText("an insert in line 2");
    ed->editor().document().erase(0, 5);
    expectScreenShowsTheText("a line removed above");
}

// With no text on the clipboard, Ctrl+V, Shift+Insert and the menu item change nothing and
// keep the selection.
TEST_F(EditingTest, PasteWithoutTextOnTheClipboardKeepsTextAndSelection)
{
    const auto check = [&](const char *how, const std::function<void()> &paste) {
        ed->setLines({"eins", "zwei"});
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        paste();
        EXPECT_EQ(text(), "eins\nzwei") << how;
        EXPECT_TRUE(ed->selAvail()) << how;
        EXPECT_EQ(ed->selText(), "eins\nzwei") << how;
    };
    for (const bool image : {false, true}) {
        if (image) {
            auto *data = new QMimeData;
            data->setImageData(QImage(2, 2, QImage::Format_RGB32));
            QGuiApplication::clipboard()->setMimeData(data);
        } else {
            QGuiApplication::clipboard()->clear();
        }
        check("Ctrl+V", [&] { QTest::keyClick(ed, Qt::Key_V, Qt::ControlModifier); });
        check("Shift+Insert", [&] { QTest::keyClick(ed, Qt::Key_Insert, Qt::ShiftModifier); });
        check("menu", [&] { form->EinfugenClick(form->Einfugen); });
    }
}

// An empty file is no line and one line end is one empty line: each shows its count and is
// saved back byte for byte on closing.
TEST_F(EditingTest, NoLineAndOneEmptyLineRoundTripThroughTheWindow)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        const char *lines;
    };
    const Case cases[] = {
        {"empty.txt", "", "Zeilen: 0"},
        {"one.txt", "\r\n", "Zeilen: 1"},
        {"two.txt", "\r\n\r\n", "Zeilen: 2"},
    };
    for (const Case &c : cases) {
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ed = form->SynEdit;
        const fs::path file = folder.write(c.name, c.bytes);
        ASSERT_TRUE(form->LoadFileToMemo(QString::fromStdString(file.string())));
        EXPECT_EQ(form->Zeilen->text(), c.lines) << c.name;
        EXPECT_TRUE(form->close());
        EXPECT_EQ(TempFolder::read(file), c.bytes) << c.name;
    }
    // Typing into the empty line and taking it back keeps the line.
    form = std::make_unique<TForm1>();
    form->show();
    ed = form->SynEdit;
    const fs::path file = folder.write("typed.txt", "\r\n");
    ASSERT_TRUE(form->LoadFileToMemo(QString::fromStdString(file.string())));
    QTest::keyClick(ed, Qt::Key_X);
    QTest::keyClick(ed, Qt::Key_Backspace);
    EXPECT_EQ(form->Zeilen->text(), "Zeilen: 1");
    EXPECT_TRUE(form->close());
    EXPECT_EQ(TempFolder::read(file), "\r\n");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Keys typed into an opened file reach the file on closing exactly: blanks of the file stay,
// blanks typed before a character that an edit leaves at the end of the line do not, typed
// characters are never lost at the caret's limit, overwrite replaces just the selection,
// and Ctrl+Z after a Tab behind the line gives back the caret only.
TEST_F(EditingTest, TypedKeysReachTheFileExactly)
{
    struct Key
    {
        int key;
        Qt::KeyboardModifiers mods = {};
    };
    struct Case
    {
        const char *name;
        std::string bytes;
        std::vector<Key> keys;
        std::string saved;
    };
    const std::string wide(1030, 'w');
    const Case cases[] = {
        {"loaded blanks", "abc   \r\nx\r\n", {{Qt::Key_Q}, {Qt::Key_Down}}, "qabc   \r\nx\r\n"},
        {"line moved up", "eins\r\nzwei  \r\n", {{Qt::Key_Y, Qt::ControlModifier}}, "zwei  \r\n"},
        {"caret limit",
         wide + "\r\n",
         {{Qt::Key_End}, {Qt::Key_Space}, {Qt::Key_Y}, {Qt::Key_Space}, {Qt::Key_Z}},
         wide + " y z\r\n"},
        {"overwrite a selection",
         "abcdef\r\n",
         {{Qt::Key_Right},
          {Qt::Key_Right, Qt::ShiftModifier},
          {Qt::Key_Right, Qt::ShiftModifier},
          {Qt::Key_Insert},
          {Qt::Key_X}},
         "axdef\r\n"},
        {"typed blanks left at the end by Backspace",
         "one\r\n",
         {{Qt::Key_End},
          {Qt::Key_Space},
          {Qt::Key_Space},
          {Qt::Key_Y},
          {Qt::Key_Backspace},
          {Qt::Key_Down}},
         "one\r\n"},
        {"typed blanks left at the end by Enter",
         "one\r\n",
         {{Qt::Key_End},
          {Qt::Key_Space},
          {Qt::Key_Space},
          {Qt::Key_Y},
          {Qt::Key_Left},
          {Qt::Key_Return}},
         "one\r\ny\r\n"},
        {"undo of a Tab behind the line",
         "ab\r\n",
         {{Qt::Key_End}, {Qt::Key_C}, {Qt::Key_Tab}, {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_D}},
         "abcd\r\n"},
    };
    for (const Case &c : cases) {
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ed = form->SynEdit;
        const fs::path file = folder.write("keys.txt", c.bytes);
        ASSERT_TRUE(form->LoadFileToMemo(QString::fromStdString(file.string())));
        for (const Key &k : c.keys)
            QTest::keyClick(ed, Qt::Key(k.key), k.mods);
        EXPECT_TRUE(form->close());
        EXPECT_EQ(TempFolder::read(file), c.saved) << c.name;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A Windows-1252 "ä" as the last byte of the 1024-byte sample, plain text behind it: the file is
// taken as ANSI and its text converted.
TEST_F(EditingTest, LeadByteAtTheSampleEndIsJudgedByTheBytesBehindIt)
{
    const std::string bytes = std::string(1023, 'a') + "\xE4rger";
    const fs::path file = folder.write("ansi.txt", bytes);
    ASSERT_TRUE(form->LoadFileToMemo(QString::fromStdString(file.string())));
    EXPECT_EQ(form->UTF8->text(), "ANSI");
    EXPECT_EQ(ed->editor().document().text(), std::string(1023, 'a') + "\xC3\xA4rger");
}

} // namespace

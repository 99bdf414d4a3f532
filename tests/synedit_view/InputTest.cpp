// Keys reaching the model, the keyDown hook, Tab, the clipboard (column blocks too), the
// status reports and scrolling while typing.
#include "EditorFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

using InputTest = EditorFixture;

TEST_F(InputTest, KeysAreTypedOrRunAsCommandsAfterTheKeyDownHook)
{
    setText({"abc"}, {4, 1});
    QTest::keyClicks(ed.get(), "x1");
    QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Udiaeresis, Qt::NoModifier, QStringLiteral("ü"));
    QCoreApplication::sendEvent(ed.get(), &umlaut);
    EXPECT_EQ(ed->lineText(0), QStringLiteral("abcx1ü"));
    QTest::keyClick(ed.get(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(ed->selText(), QStringLiteral("ü"));
    QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ed->lineText(0), QStringLiteral("abc"));

    // A receiver that takes the key keeps it from the editor; the others pass on.
    QObject::connect(ed.get(), &TSynEdit::keyDown, ed.get(), [](QKeyEvent *event) {
        if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier)
            event->accept();
    });
    QTest::keyClick(ed.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(ed.get(), Qt::Key_S);
    EXPECT_EQ(ed->lineText(0), QStringLiteral("abcs"));
}

TEST_F(InputTest, TabStaysInTheEditor)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *editor = new TSynEdit;
    auto *next = new QLineEdit;
    layout->addWidget(editor);
    layout->addWidget(next);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    editor->setLines({"ab"});
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->lineText(0), QString(16, ' ') + "ab");
}

TEST_F(InputTest, ClipboardCarriesTextAndColumnBlocks)
{
    setText({"eins zwei", "drei vier", "fünf sechs"}, {1, 1});
    ed->setBlockBegin({1, 1});
    ed->setBlockEnd({5, 2});
    ed->copyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("eins zwei\ndrei"));
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(TSynEdit::ColumnMimeType));

    // Text from another program pastes as ordinary text.
    QApplication::clipboard()->setText(QStringLiteral("A\nB"));
    ed->setCaretXY({5, 3});
    ed->pasteFromClipboard();
    EXPECT_EQ(ed->lineText(2), QStringLiteral("fünfA"));
    EXPECT_EQ(ed->lineText(3), QStringLiteral("B sechs"));

    // A column block goes out as lines and comes back as a block.
    setText({"abcdef", "ghijkl", "mnopqr"}, {1, 1});
    ed->editor().setSelectionMode(syn::SelectionMode::Column);
    ed->setBlockBegin({2, 1});
    ed->setBlockEnd({4, 2});
    ed->cutToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bc\nhi"));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(TSynEdit::ColumnMimeType));
    EXPECT_EQ(ed->lines(), (QStringList{"adef", "gjkl", "mnopqr"}));
    ed->editor().setSelectionMode(syn::SelectionMode::Normal);
    ed->setCaretXY({3, 2});
    ed->pasteFromClipboard();
    EXPECT_EQ(ed->lines(), (QStringList{"adef", "gjbckl", "mnhiopqr"}));
}

TEST_F(InputTest, StatusChangesAreCollectedUnderTheUpdateLockAndSentOnFocus)
{
    setText({"abc", "def"}, {1, 1});
    QSignalSpy status(ed.get(), &TSynEdit::statusChange);
    ed->beginUpdate();
    ed->setCaretXY({2, 2});
    ed->setBlockEnd({3, 2});
    EXPECT_EQ(status.count(), 0);
    ed->endUpdate();
    ASSERT_EQ(status.count(), 1);
    const auto changes = status.at(0).at(0).value<std::uint32_t>();
    EXPECT_EQ(changes & (syn::scCaretX | syn::scCaretY | syn::scSelection),
              syn::scCaretX | syn::scCaretY | syn::scSelection);

    status.clear();
    ed->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return ed->hasFocus(); }));
    ed->clearFocus();
    ASSERT_EQ(status.count(), 2);
    for (const auto &args : status)
        EXPECT_TRUE(args.at(0).value<std::uint32_t>() & syn::scFocus);
}

TEST_F(InputTest, TypingScrollsWithRoomCaretMovesOnlyAsFarAsNeeded)
{
    setText({QString(300, 'a'), ""}, {1, 1});
    const int chars = int((ed->viewport()->width() - ed->gutterWidth() - 2) / ed->charWidth());
    ASSERT_GT(chars, 20);

    QTest::keyClick(ed.get(), Qt::Key_End);
    EXPECT_EQ(ed->editor().leftChar(), 301 - chars + 1);
    QTest::keyClick(ed.get(), Qt::Key_Home);
    EXPECT_EQ(ed->editor().leftChar(), 1);

    ed->setCaretXY({std::int64_t(chars), 1}); // the last visible column
    QTest::keyClicks(ed.get(), "b");          // the caret leaves the view to the right
    EXPECT_EQ(ed->editor().leftChar(), chars + 1 - chars + 1 + 5);

    ed->editor().setLeftChar(100);
    ed->setCaretXY({101, 1}); // one column from the left edge
    QTest::keyClick(ed.get(), Qt::Key_Backspace);
    EXPECT_EQ(ed->editor().leftChar(), 100 - 5);
}

} // namespace

// Keys reaching the model, the keyDown hook, Tab, the clipboard (column blocks too), the
// status reports and scrolling while typing.
#include "EditorFixture.h"
#include "QtKeyMap.h"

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

// A key event as a layout delivers it: key, modifiers, the platform's codes and the text.
QKeyEvent keyEvent(int key, Qt::KeyboardModifiers mods, quint32 scanCode, quint32 virtualKey,
                   const char *text)
{
    return QKeyEvent(QEvent::KeyPress, key, mods, scanCode, virtualKey, 0, QString::fromUtf8(text));
}

TEST_F(InputTest, LettersOfNonLatinLayoutsCountByPlaceMetaAndKeypadMatchNoRow)
{
    using synview::NativeKeyCodes;
    constexpr auto Xkb = NativeKeyCodes::Xkb;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    struct Case
    {
        const char *what;
        QKeyEvent event;
        NativeKeyCodes codes;
        std::optional<syn::Key> key;
    };
    const Case cases[] = {
        {"Russian ы", keyEvent(0x42B, ctrl, 39, 0x6D9, "ы"), Xkb, syn::Key::S},
        {"Russian я", keyEvent(0x42F, ctrl, 52, 0x6D1, "я"), Xkb, syn::Key::Z},
        {"Greek ζ", keyEvent(0x396, ctrl, 52, 0x7F6, "ζ"), Xkb, syn::Key::Z},
        {"Russian ы, Windows", keyEvent(0x42B, ctrl, 0x1F, 'S', "ы"),
         NativeKeyCodes::WindowsVirtualKeys, syn::Key::S},
        {"Russian Shift+3", keyEvent(0x2116, ctrl | Qt::ShiftModifier, 12, 0x6B0, "№"), Xkb,
         syn::Key::D3},
        {"German Z in the US Y place", keyEvent(Qt::Key_Z, ctrl, 29, 'z', "z"), Xkb, syn::Key::Z},
        {"French comma in the US M place", keyEvent(Qt::Key_Comma, ctrl, 58, ',', ","), Xkb, {}},
        {"keypad 3", keyEvent(Qt::Key_3, ctrl | Qt::KeypadModifier, 89, 0xFFB3, "3"), Xkb, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(synview::toSynKey(c.event, c.codes), c.key) << c.what;

    // Through the editor: Ctrl+я undoes; Meta with Ctrl+Z is no row, Meta+Q types nothing.
    setText({"abc", "def"}, {4, 1});
    QTest::keyClicks(ed.get(), "x");
    QTest::keyClick(ed.get(), Qt::Key_Z, ctrl | Qt::MetaModifier);
    QTest::keyClick(ed.get(), Qt::Key_Q, Qt::MetaModifier);
    EXPECT_EQ(ed->lineText(0), QStringLiteral("abcx"));
    QKeyEvent undo = keyEvent(0x42F, ctrl, 52, 0x6D1, "я");
    QCoreApplication::sendEvent(ed.get(), &undo);
    EXPECT_EQ(ed->lineText(0), QStringLiteral("abc"));

    // Keypad digits are not the bookmark keys.
    ed->setCaretXY({2, 1});
    QTest::keyClick(ed.get(), Qt::Key_3, ctrl | Qt::ShiftModifier); // sets bookmark 3
    ed->setCaretXY({2, 2});
    QTest::keyClick(ed.get(), Qt::Key_3, ctrl | Qt::KeypadModifier);
    EXPECT_EQ(ed->caretXY(), (ScreenPoint{2, 2}));
    QTest::keyClick(ed.get(), Qt::Key_3, ctrl);
    EXPECT_EQ(ed->caretXY(), (ScreenPoint{2, 1}));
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
    EXPECT_EQ(ed->editor().leftChar(), 300 - chars + 1);
    QTest::keyClick(ed.get(), Qt::Key_Home);
    EXPECT_EQ(ed->editor().leftChar(), 0);

    ed->setCaretXY({std::int64_t(chars), 1}); // the last visible column
    QTest::keyClicks(ed.get(), "b");          // the caret leaves the view to the right
    EXPECT_EQ(ed->editor().leftChar(), chars - chars + 1 + 5);

    ed->editor().setLeftChar(99);
    ed->setCaretXY({101, 1}); // one column from the left edge
    QTest::keyClick(ed.get(), Qt::Key_Backspace);
    EXPECT_EQ(ed->editor().leftChar(), 99 - 5);
}

// A jump far across a huge line: once the caret rests, the text is readied for typing there, so
// the first key moves no megabytes; a short move leaves the text as it is.
TEST_F(InputTest, TheTextIsReadiedForTypingWhereTheCaretRests)
{
    constexpr std::int64_t half = std::int64_t(3) << 19;
    ed->setText(std::string(2 * half, 'a') + "\nzwei");
    const syn::Document &doc = ed->editor().document();
    const auto restsAt = [&](syn::Pos at) {
        for (int i = 0; i < 200 && doc.editPoint() != at; ++i)
            QTest::qWait(10);
        return doc.editPoint() == at;
    };
    ed->setCaretXY({half + 1, 1});
    EXPECT_TRUE(restsAt(half));
    QTest::keyClicks(ed.get(), "x");
    EXPECT_EQ(doc.text().substr(std::size_t(half - 1), 3), "axa");
    EXPECT_EQ(doc.editPoint(), half + 1);

    ed->setCaretXY({half + 1001, 1});
    QTest::qWait(150);
    EXPECT_EQ(doc.editPoint(), half + 1) << "a near caret needs no readying";
    ed->setCaretXY({1, 2});
    EXPECT_TRUE(restsAt(2 * half + 2));
    EXPECT_EQ(doc.text(), std::string(half, 'a') + "x" + std::string(half, 'a') + "\nzwei");
}

} // namespace

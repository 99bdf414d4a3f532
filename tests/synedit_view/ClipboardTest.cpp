// Large pastes from another program: the bytes arrive exactly, line ends converted, with the
// wait cursor while they go in, and one undo step takes them out again.
#include "EditorFixture.h"
#include "PastedText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <optional>

namespace {

class ClipboardTest : public EditorFixture
{
protected:
    std::string documentText() const { return ed->editor().document().text(); }

    static void onTextChange(void *context, syn::Line, syn::Line, syn::Line)
    {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        static_cast<ClipboardTest *>(context)->shapes
            << (cursor ? std::optional(cursor->shape()) : std::nullopt);
    }

    QList<std::optional<Qt::CursorShape>> shapes;
};

TEST_F(ClipboardTest, LargePasteArrivesByteExact)
{
    struct Case
    {
        const char *name;
        bool offersUtf8Bytes; // else only text, as UTF-16
        const char *before;   // the document; the caret stands after its first three bytes
        std::size_t size;
    };
    const Case cases[] = {
        {"UTF-8 bytes into a short text", true, "vorher", 3 << 20},
        {"UTF-8 bytes into an empty text", true, "", 3 << 20},
        {"text into a short text", false, "vorher", 3 << 20},
        {"a small paste", true, "vorher", 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pasted = pastedText(c.size, !c.offersUtf8Bytes);
        auto *data = new QMimeData;
        if (c.offersUtf8Bytes)
            data->setData("text/plain;charset=utf-8", QByteArray::fromStdString(pasted));
        else
            data->setText(QString::fromStdString(pasted));
        QGuiApplication::clipboard()->setMimeData(data);
        ed->setLines({QString::fromUtf8(c.before)});
        ed->setCaretXY({std::string_view(c.before).empty() ? 1 : 4, 1});

        ed->editor().document().addListener(&ClipboardTest::onTextChange, this);
        shapes.clear();
        QTest::keyClick(ed.get(), Qt::Key_V, Qt::ControlModifier);
        ed->editor().document().removeListener(&ClipboardTest::onTextChange, this);

        const std::string before = c.before;
        const std::string head = before.substr(0, std::min<std::size_t>(3, before.size()));
        const std::string tail = before.substr(head.size());
        const std::string expected = head + withLfOnly(pasted) + tail;
        ASSERT_EQ(documentText().size(), expected.size());
        EXPECT_TRUE(documentText() == expected);
        EXPECT_TRUE(ed->editor().document().check());
        EXPECT_EQ(shapes, (QList<std::optional<Qt::CursorShape>>{Qt::WaitCursor}));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The caret stands right behind the pasted text.
        const syn::Document &doc = ed->editor().document();
        const syn::Point caret = ed->editor().caret();
        EXPECT_EQ(doc.lineStart(caret.line) + caret.column,
                  std::int64_t(expected.size() - tail.size()));

        ed->editor().executeCommand(syn::Command::ecUndo);
        EXPECT_EQ(documentText(), before);
        ed->editor().executeCommand(syn::Command::ecRedo);
        EXPECT_TRUE(documentText() == expected);
        EXPECT_TRUE(ed->editor().document().check());
    }
}

} // namespace

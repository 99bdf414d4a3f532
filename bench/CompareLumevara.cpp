// Lumevara driven the way the main window drives it: the document loader and saver, the quick
// search count, and the TSynEdit widget with its editor model.
#include "CompareEngine.h"

#include "BracketMatch.h"
#include "MatchCount.h"
#include "OpenDocument.h"
#include "TSynEdit.h"
#include "TextSaver.h"

#include <cmath>
#include <stdexcept>

namespace bench {
namespace {

// Runs the operations on a shown TSynEdit, reaching its editor model and document through the two
// private accessors. A file is loaded by the document loader and handed to the widget; from then
// on counting, bracket search and saving read the document directly, while typing and undo go
// through the editor and painting renders the widget into an image. Typing acts at the caret, so
// one of the move calls has to come first, and matchBracket looks at byte 0, where prepareBracket
// puts its bracket.
class Lumevara : public Engine
{
public:
    Lumevara()
    {
        m_edit.resize(kScreenWidth, kScreenHeight);
        m_edit.show();
    }

    bool supports(Op) const override { return true; }

    void open(const std::string &path) override
    {
        document::OpenResult result = document::openDocument(path);
        // A failed load carries no document, only a message, which becomes the exception text.
        if (!result.document)
            throw std::runtime_error(result.message);
        // Text and line starts are moved out of the result, so it must not be read after this
        // call.
        m_edit.setText(std::move(result.document->text), false,
                       std::move(result.document->lineStarts));
    }

    void touch() override
    {
        const syn::SplitView text = doc().view();
        volatile char sum = 0;
        // The view comes in two pieces, and both are walked. One read per 4096 bytes reaches each
        // page of that size, and the volatile sum keeps the compiler from dropping the reads.
        for (std::size_t i = 0; i < text.first.size(); i += 4096)
            sum = sum + text.first[i];
        for (std::size_t i = 0; i < text.second.size(); i += 4096)
            sum = sum + text.second[i];
    }

    std::int64_t count(const std::string &needle) override
    {
        return search::countMatches(doc().view(), needle);
    }

    std::int64_t replaceAll(const std::string &from, const std::string &to) override
    {
        // Puts the caret at the first character, so the replacement does not depend on where an
        // earlier operation left it.
        m_edit.setCaretXY({1, 1});
        return m_edit.searchReplace(QString::fromStdString(from), QString::fromStdString(to),
                                    syn::ssoReplaceAll);
    }

    void undo() override { editor().executeCommand(syn::Command::ecUndo); }

    void moveToMiddle() override
    {
        const syn::Line lines = doc().lineCount();
        if (lines > 1) {
            m_edit.setCaretXY({1, lines / 2 + 1});
            return;
        }
        const std::int64_t byte = middleByte(doc().length() / 2);
        // Unlike setCaretXY, setCaret takes the line first and counts from 0, and it wants a
        // column, so the byte offset is converted.
        editor().setCaret({0, editor().byteToColumn(0, byte)});
    }

    void moveToEnd() override
    {
        const syn::Line last = doc().lineCount() - 1;
        const std::int64_t bytes = doc().lineLength(last);
        editor().setCaret({last, editor().byteToColumn(last, bytes)});
        QImage image(kScreenWidth, kScreenHeight, QImage::Format_ARGB32_Premultiplied);
        m_edit.render(&image);
    }

    void typeKey() override { editor().typeText("x"); }

    void typeKeyAndPaint(QImage &target) override
    {
        editor().typeText("x");
        m_edit.render(&target);
    }

    void blink(QImage &target) override
    {
        const QPoint at = m_edit.pixelOf(editor().caret());
        // One pixel is added on each side of the character. At a width of 7.2 the cell is 8 + 2 =
        // 10 pixels wide and starts one pixel left of the caret.
        const QRect cell(at.x() - 1, at.y(), int(std::ceil(m_edit.charWidth())) + 2,
                         m_edit.lineHeight());
        // Passing the cell's corner as the target offset draws it at the same place in the image
        // as in the viewport.
        m_edit.viewport()->render(&target, cell.topLeft(), QRegion(cell));
    }

    void typeEnter() override { editor().executeCommand(syn::Command::ecLineBreak); }

    void paint(double fraction, int step, QImage &target) override
    {
        const syn::Line lines = doc().lineCount();
        if (lines > 1) {
            const int screen = m_edit.viewport()->height() / m_edit.lineHeight();
            const syn::Line base =
                syn::Line(fraction * double(std::max<syn::Line>(0, lines - screen)));
            const syn::Line line = fraction < 1 ? base + step * screen : base - step * screen;
            editor().setTopLine(std::clamp<syn::Line>(line, 0, lines - 1));
        } else {
            const syn::Pos base = syn::Pos(fraction * double(doc().length()));
            const syn::Pos pos =
                fraction < 1 ? base + step * kScreenBytes : base - step * kScreenBytes;
            // The clamp keeps large steps inside the text, and middleByte then leaves the middle
            // of a multi-byte character.
            const std::int64_t byte = middleByte(std::clamp<syn::Pos>(pos, 0, doc().length()));
            editor().setLeftChar(editor().byteToColumn(0, byte));
        }
        m_edit.render(&target);
    }

    void prepareBracket() override
    {
        // Inserting into the document shifts the whole text by one byte, so positions found later
        // include the bracket.
        doc().insert(0, "(");
        m_edit.setCaretXY({1, 1});
    }

    std::int64_t matchBracket() override { return syn::findMatchingBracket(doc(), 0).value_or(-1); }

    void save(const std::string &path) override
    {
        const syn::SplitView text = doc().view();
        document::saveTextFile(path, text.first, text.second);
    }

private:
    syn::Editor &editor() { return m_edit.editor(); }
    syn::Document &doc() { return m_edit.editor().document(); }

    // The first byte of the character at or after `pos` (single-line text only).
    std::int64_t middleByte(std::int64_t pos)
    {
        const syn::Pos length = doc().length();
        // UTF-8 continuation bytes have the form 10xxxxxx. In C3 A9, position 1 holds A9, so the
        // result moves on to 2.
        while (pos < length && (static_cast<unsigned char>(doc().charAt(pos)) & 0xC0) == 0x80)
            ++pos;
        return pos;
    }

    TSynEdit m_edit;
};

} // namespace

std::unique_ptr<Engine> makeLumevara()
{
    return std::make_unique<Lumevara>();
}

} // namespace bench

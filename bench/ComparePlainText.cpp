// QPlainTextEdit driven through its own API: QTextDocument search, QTextCursor edits, render.
#include "CompareEngine.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace bench {
namespace {

// Runs the operations on a shown QPlainTextEdit, with the text held as UTF-16 in its
// QTextDocument. Searching and replacing walk the document with cursors, typing goes through the
// widget's own cursor, and painting scrolls and then renders the widget. Loading decodes UTF-8 and
// saving encodes it again, so both include a conversion of the full text. Bracket matching is
// reported as unsupported, and its two methods are stubs.
class PlainText : public Engine
{
public:
    PlainText()
    {
        // A source editor does not wrap lines.
        m_edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        m_edit.resize(kScreenWidth, kScreenHeight);
        m_edit.show();
    }

    bool supports(Op op) const override { return op != Op::Bracket; }

    void open(const std::string &path) override
    {
        const Bytes bytes = readFresh(path);
        // The explicit size keeps a NUL inside the file from ending the text early.
        m_edit.setPlainText(QString::fromUtf8(bytes.data.get(), qsizetype(bytes.size)));
    }

    void touch() override
    {
        volatile int sum = 0;
        for (QTextBlock block = doc()->begin(); block.isValid(); block = block.next())
            sum = sum + block.length();
    }

    std::int64_t count(const std::string &needle) override
    {
        const QString what = QString::fromUtf8(needle);
        std::int64_t found = 0;
        // Flags of 0 make the search ignore case. Each further search starts behind the previous
        // hit's selection, so matches do not overlap.
        for (QTextCursor hit = doc()->find(what, 0); !hit.isNull(); hit = doc()->find(what, hit))
            ++found;
        return found;
    }

    std::int64_t replaceAll(const std::string &from, const std::string &to) override
    {
        const QString what = QString::fromUtf8(from);
        const QString with = QString::fromUtf8(to);
        std::int64_t replaced = 0;
        QTextCursor group(doc());
        // Edits made through other cursors on the same document join this block, so a single undo
        // reverts them all.
        group.beginEditBlock();
        for (QTextCursor hit = doc()->find(what, 0); !hit.isNull(); hit = doc()->find(what, hit)) {
            // insertText replaces the selected match and leaves the cursor behind the new text.
            // The next search starts there, so replacing "a" with "aa" does not find its own
            // output.
            hit.insertText(with);
            ++replaced;
        }
        group.endEditBlock();
        return replaced;
    }

    void undo() override { doc()->undo(); }

    void moveToMiddle() override
    {
        QTextCursor cursor(doc());
        // Blocks count from 0: with 5 of them, number 2 is the middle one.
        if (doc()->blockCount() > 1)
            cursor.setPosition(doc()->findBlockByNumber(doc()->blockCount() / 2).position());
        else
            cursor.setPosition(doc()->characterCount() / 2);
        m_edit.setTextCursor(cursor);
    }

    void typeKey() override { m_edit.insertPlainText(QStringLiteral("x")); }

    void typeEnter() override
    {
        QTextCursor cursor = m_edit.textCursor();
        cursor.insertBlock();
        // textCursor() returns a copy, so the moved cursor has to be handed back to the widget.
        m_edit.setTextCursor(cursor);
    }

    void paint(double fraction, int step, QImage &target) override
    {
        const int blocks = doc()->blockCount();
        if (blocks > 1) {
            QScrollBar *bar = m_edit.verticalScrollBar();
            // The bar counts lines here, so its page step is one screen. setValue limits the
            // result to the bar's range, which is why no clamp is needed.
            const int screen = bar->pageStep();
            const int base = int(fraction * double(bar->maximum()));
            bar->setValue(fraction < 1 ? base + step * screen : base - step * screen);
        } else {
            // characterCount includes the final paragraph separator, so the last valid cursor
            // position is one less: 4 for "abcd", whose count is 5.
            const int last = doc()->characterCount() - 1;
            const int base = int(fraction * double(last));
            const int pos = fraction < 1 ? base + step * int(kScreenBytes) : base - step * int(kScreenBytes);
            QTextCursor cursor(doc());
            cursor.setPosition(std::clamp(pos, 0, last));
            m_edit.setTextCursor(cursor);
            m_edit.ensureCursorVisible();
        }
        m_edit.render(&target);
    }

    void prepareBracket() override {}
    std::int64_t matchBracket() override { return -1; }

    void save(const std::string &path) override
    {
        const QByteArray text = m_edit.toPlainText().toUtf8();
        // The view points into `text`, which has to live until the write is done. toPlainText
        // separates lines with '\n', which writeCrlf expands.
        writeCrlf(path, std::string_view(text.constData(), std::size_t(text.size())));
    }

private:
    QTextDocument *doc() { return m_edit.document(); }

    QPlainTextEdit m_edit;
};

} // namespace

std::unique_ptr<Engine> makePlainText() { return std::make_unique<PlainText>(); }

} // namespace bench

// QScintilla driven through the Scintilla messages, as it comes or with change notifications off.
#include "CompareEngine.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace bench {
namespace {

using Sci = QsciScintillaBase;

// Runs the operations on a shown QsciScintilla by sending it Scintilla messages. Numeric messages
// go through send(), while those with text use the wrapper's string overloads. Positions are byte
// offsets into UTF-8 text, so a computed offset is aligned to a character start before the caret
// goes there. Searching and replacing work on Scintilla's target range, which each hit narrows and
// each round sets anew. The quiet variant differs only in the event mask set by the constructor.
class Scintilla : public Engine
{
public:
    explicit Scintilla(bool quiet)
    {
        m_edit.setUtf8(true);
        m_edit.resize(kScreenWidth, kScreenHeight);
        m_edit.show();
        // Without modification events Scintilla skips the Qt wrapper's work per edit.
        if (quiet)
            send(Sci::SCI_SETMODEVENTMASK, 0);
    }

    bool supports(Op) const override { return true; }

    void open(const std::string &path) override
    {
        const Bytes bytes = readFresh(path);
        // SCI_SETTEXT reads up to a NUL, which readFresh puts behind the file's bytes.
        m_edit.SendScintilla(Sci::SCI_SETTEXT, bytes.data.get());
        // Without this, loading would stay in the undo history and an undo could take the whole
        // text away.
        send(Sci::SCI_EMPTYUNDOBUFFER);
        send(Sci::SCI_SETSAVEPOINT);
    }

    void touch() override
    {
        // The call makes the text contiguous in memory; the pointer holds only until the text is
        // next modified.
        const char *text = static_cast<const char *>(m_edit.SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
        volatile long sum = 0;
        for (long i = 0, n = length(); i < n; i += 4096)
            sum = sum + text[i];
    }

    std::int64_t count(const std::string &needle) override
    {
        // No flags means that case is ignored.
        send(Sci::SCI_SETSEARCHFLAGS, 0);
        std::int64_t found = 0;
        long pos = 0;
        const long end = length();
        while (true) {
            // A hit shrinks the target to the match, so the range up to the end has to be set
            // again before the next search.
            send(Sci::SCI_SETTARGETRANGE, pos, end);
            if (m_edit.SendScintilla(Sci::SCI_SEARCHINTARGET, needle.size(), needle.c_str()) < 0)
                return found;
            ++found;
            pos = send(Sci::SCI_GETTARGETEND);
        }
    }

    std::int64_t replaceAll(const std::string &from, const std::string &to) override
    {
        send(Sci::SCI_SETSEARCHFLAGS, 0);
        // Groups the replacements so that one SCI_UNDO reverts them all.
        send(Sci::SCI_BEGINUNDOACTION);
        std::int64_t replaced = 0;
        long pos = 0;
        while (true) {
            // The length is asked for in each round because replacements change it.
            send(Sci::SCI_SETTARGETRANGE, pos, length());
            if (m_edit.SendScintilla(Sci::SCI_SEARCHINTARGET, from.size(), from.c_str()) < 0)
                break;
            m_edit.SendScintilla(Sci::SCI_REPLACETARGET, to.size(), to.c_str());
            ++replaced;
            // After the replacement the target spans the new text. A match at 10 replaced by "bcd"
            // gives 10 to 13, and the search resumes at 13, so inserted text is not searched
            // again.
            pos = send(Sci::SCI_GETTARGETEND);
        }
        send(Sci::SCI_ENDUNDOACTION);
        return replaced;
    }

    void undo() override { send(Sci::SCI_UNDO); }

    void moveToMiddle() override { send(Sci::SCI_GOTOPOS, middle()); }

    void typeKey() override { m_edit.SendScintilla(Sci::SCI_REPLACESEL, "x"); }

    void typeEnter() override { send(Sci::SCI_NEWLINE); }

    void paint(double fraction, int step, QImage &target) override
    {
        const long lines = send(Sci::SCI_GETLINECOUNT);
        if (lines > 1) {
            const long screen = send(Sci::SCI_LINESONSCREEN);
            // The maximum keeps the base at 0 when the text is shorter than a screen.
            const long base = long(fraction * double(std::max(0L, lines - screen)));
            const long line = fraction < 1 ? base + step * screen : base - step * screen;
            send(Sci::SCI_SETFIRSTVISIBLELINE, std::clamp(line, 0L, lines - 1));
        } else {
            const long base = long(fraction * double(length()));
            const long pos = fraction < 1 ? base + step * kScreenBytes : base - step * kScreenBytes;
            // Going to the position also scrolls it into view, which brings that part of the long
            // line onto the screen.
            send(Sci::SCI_GOTOPOS, alignedPos(std::clamp(pos, 0L, length())));
        }
        m_edit.render(&target);
    }

    void prepareBracket() override
    {
        // 0UL marks the argument as a position; a bare 0 could also pass for a null string pointer
        // in the overload choice.
        m_edit.SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "(");
        send(Sci::SCI_GOTOPOS, 0);
    }

    std::int64_t matchBracket() override { return send(Sci::SCI_BRACEMATCH, 0, 0); }

    void save(const std::string &path) override
    {
        // The extra byte takes the NUL that SCI_GETTEXT writes; it is removed again so that it
        // does not reach the file.
        std::string text(std::size_t(length()) + 1, '\0');
        m_edit.SendScintilla(Sci::SCI_GETTEXT, text.size(), text.data());
        text.pop_back();
        writeCrlf(path, text);
    }

private:
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0)
    {
        return m_edit.SendScintilla(message, wParam, lParam);
    }

    long length() { return send(Sci::SCI_GETLENGTH); }

    long alignedPos(long pos)
    {
        // A byte above 127 may come back negative, but the mask keeps just its two top bits, so
        // the test still holds.
        while (pos < length() && (send(Sci::SCI_GETCHARAT, pos) & 0xC0) == 0x80)
            ++pos;
        return pos;
    }

    long middle()
    {
        const long lines = send(Sci::SCI_GETLINECOUNT);
        if (lines > 1)
            return send(Sci::SCI_POSITIONFROMLINE, lines / 2);
        return alignedPos(length() / 2);
    }

    QsciScintilla m_edit;
};

} // namespace

std::unique_ptr<Engine> makeScintilla(bool quiet) { return std::make_unique<Scintilla>(quiet); }

} // namespace bench

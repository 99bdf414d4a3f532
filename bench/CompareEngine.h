// The work every compared engine does through its own API, and the file helpers they share.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bench {

// The measured operations, in the order the benchmarks run them on one input.
enum class Op {
    Open,
    PeakMemory,
    Count,
    Bracket,
    PaintTop,
    PaintMiddle,
    PaintEnd,
    KeyAtEnd,
    Blink,
    Key,
    KeyUndo,
    Enter,
    Replace,
    ReplaceUndo,
    Save,
};

enum class Kind { Limit, Lumevara, Scintilla, ScintillaQuiet, PlainText };

const char *opName(Op op);
const char *kindName(Kind kind);

// One engine holding one document. Preparation calls are untimed; the benchmark times the rest.
class Engine
{
public:
    virtual ~Engine() = default;
    virtual bool supports(Op op) const = 0;

    // From the file on disk to an editor that can paint its first screen.
    virtual void open(const std::string &path) = 0;
    // Reads every byte of the text once, so that memory paged out while idle is back in.
    virtual void touch() = 0;

    // Non-overlapping matches of `needle` (lower case ASCII), ignoring ASCII case.
    virtual std::int64_t count(const std::string &needle) = 0;
    // Replaces every match in one undo step; returns the number of replacements.
    virtual std::int64_t replaceAll(const std::string &from, const std::string &to) = 0;
    virtual void undo() = 0;

    // Caret to the middle: the first character of the middle line, or the middle of a single line.
    virtual void moveToMiddle() = 0;
    // Caret to the end of the text, that screen shown and painted once (untimed).
    virtual void moveToEnd() {}
    virtual void typeKey() = 0;   // one printable character at the caret
    virtual void typeEnter() = 0; // a line break at the caret

    // Brings a screen into view and paints it into `target`. `fraction` is 0 (top), 0.5 or 1
    // (end); `step` moves that many screens further in (down from the top and middle, up from
    // the end), so that every call paints lines no earlier call has laid out.
    virtual void paint(double fraction, int step, QImage &target) = 0;

    // Types one character at the caret and paints the screen, as the window would.
    virtual void typeKeyAndPaint(QImage &) {}
    // Paints only the caret's cell again, as a caret blink does.
    virtual void blink(QImage &) {}

    // Inserts an opening bracket without partner at the start of the text, caret before it.
    virtual void prepareBracket() = 0;
    // Searches the partner of the bracket at the caret; returns its position or -1.
    virtual std::int64_t matchBracket() = 0;

    virtual void prepareSave() {}
    // Writes the text as UTF-8 with CR LF line ends.
    virtual void save(const std::string &path) = 0;
};

std::unique_ptr<Engine> makeEngine(Kind kind);
std::unique_ptr<Engine> makeLimit();
std::unique_ptr<Engine> makeScintilla(bool quiet);
std::unique_ptr<Engine> makePlainText();
std::unique_ptr<Engine> makeLumevara();

// Size of the widgets and of the painted image.
constexpr int kScreenWidth = 1200;
constexpr int kScreenHeight = 800;
// Bytes one screen spans horizontally, for stepping through a single long line.
constexpr std::int64_t kScreenBytes = 160;

// File bytes in fresh, untouched memory, followed by one NUL.
struct Bytes
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

// One read() into a new buffer: each page is touched once, by the kernel's copy.
Bytes readFresh(const std::string &path);
// Writes `bytes` with one flat write loop, then syncs.
void writeFlat(const std::string &path, std::string_view bytes);
// Writes `text` with every '\n' turned into "\r\n", then syncs.
void writeCrlf(const std::string &path, std::string_view text);
// Peak resident memory of this process in KiB.
std::int64_t peakRssKib();

} // namespace bench

// The editor widget: geometry, scroll bars, events to model commands, status reports.
#include "TSynEdit.h"

#include "BusyCursor.h"
#include "KeyTable.h"
#include "LineSlicer.h"
#include "QtKeyMap.h"
#include "SynClipboard.h"
#include "SynGutter.h"
#include "TextPainter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <optional>

namespace {

constexpr int TextMargin = 2; // pixels between the gutter and the first column

// The one place where lines and columns count from 1: the public caret and selection.
syn::Point toModel(ScreenPoint p)
{
    return {p.y - 1, p.x - 1};
}
ScreenPoint toScreen(syn::Point p)
{
    return {p.column + 1, p.line + 1};
}

} // namespace

TSynEdit::TSynEdit(QWidget *parent)
    : QAbstractScrollArea(parent), m_editor(std::make_unique<syn::Editor>()),
      m_slicer(std::make_unique<synview::LineSlicer>(m_editor->columns())),
      m_painter(std::make_unique<synview::TextPainter>())
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(false); // files dropped here are the window's business
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(false);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(f);

    m_editor->setStatusCallback([this](std::uint32_t changes) { onStatus(changes); });
    m_editor->document().addListener(&TSynEdit::onTextChange, this);
    m_editor->setClipboardHandlers(
        [](const std::string &text, bool asColumn) {
            synview::storeClipboard(text, asColumn, ColumnMimeType);
        },
        [this](bool *asColumn) {
            const auto around = std::size_t(m_editor->document().length());
            return synview::loadClipboard(asColumn, ColumnMimeType, around);
        });

    // While a selection is dragged outside the text, the view keeps scrolling towards the
    // pointer, 20 steps a second.
    m_autoScroll.setInterval(50);
    connect(&m_autoScroll, &QTimer::timeout, this, [this] {
        if (m_selecting)
            extendSelection();
        else
            m_autoScroll.stop();
    });
    m_blinkTimer.setInterval(std::max(QApplication::cursorFlashTime() / 2, 100));
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_caretVisible = !m_caretVisible;
        updateCaret();
    });
    // A jump across a huge line would make the first key after it move megabytes of text;
    // once the caret has rested a moment, that happens before the key instead.
    m_typingReady.setSingleShot(true);
    m_typingReady.setInterval(50);
    connect(&m_typingReady, &QTimer::timeout, this, [this] { m_editor->prepareForTyping(); });
    remeasure();
}

TSynEdit::~TSynEdit()
{
    m_editor->setStatusCallback(nullptr);
    m_editor->document().removeListener(&TSynEdit::onTextChange, this);
}

syn::Editor &TSynEdit::editor()
{
    return *m_editor;
}
const syn::Editor &TSynEdit::editor() const
{
    return *m_editor;
}

// ---- Text ----

void TSynEdit::setLines(const QStringList &lines)
{
    std::string text;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i].toStdString();
    }
    setText(std::move(text));
}

QStringList TSynEdit::lines() const
{
    QStringList out;
    const syn::Document &doc = m_editor->document();
    out.reserve(int(doc.lineCount()));
    for (syn::Line i = 0; i < doc.lineCount(); ++i)
        out << QString::fromStdString(doc.lineText(i));
    return out;
}

int TSynEdit::lineCount() const
{
    return int(m_editor->document().lineCount());
}

QString TSynEdit::lineText(int index) const
{
    return QString::fromStdString(m_editor->document().lineText(index));
}

void TSynEdit::setText(std::string &&text, bool emptyLine, syn::LineStarts &&starts)
{
    m_editor->setText(std::move(text), emptyLine, std::move(starts));
    updateScrollBars();
    viewport()->update();
}

// ---- Caret and selection ----

std::int64_t TSynEdit::caretX() const
{
    return caretXY().x;
}
std::int64_t TSynEdit::caretY() const
{
    return caretXY().y;
}
void TSynEdit::setCaretX(std::int64_t x)
{
    setCaretXY({x, caretY()});
}
void TSynEdit::setCaretY(std::int64_t y)
{
    setCaretXY({caretX(), y});
}

ScreenPoint TSynEdit::caretXY() const
{
    return toScreen(m_editor->caret());
}
void TSynEdit::setCaretXY(ScreenPoint p)
{
    m_editor->setCaret(toModel(p));
}
ScreenPoint TSynEdit::blockBegin() const
{
    return toScreen(m_editor->blockBegin());
}
ScreenPoint TSynEdit::blockEnd() const
{
    return toScreen(m_editor->blockEnd());
}

void TSynEdit::setBlockBegin(ScreenPoint p)
{
    const syn::Point caret = m_editor->caret();
    m_editor->setBlock(toModel(p), caret);
}

void TSynEdit::setBlockEnd(ScreenPoint p)
{
    moveBlockEnd(toModel(p));
}

void TSynEdit::moveBlockEnd(syn::Point p)
{
    const syn::Point caret = m_editor->caret();
    const syn::Point anchor = m_editor->selAvail() && m_editor->blockBegin() == caret
                                  ? m_editor->blockEnd()
                                  : m_editor->blockBegin();
    m_editor->setBlock(anchor, p);
}

bool TSynEdit::selAvail() const
{
    return m_editor->selAvail();
}
QString TSynEdit::selText() const
{
    return QString::fromStdString(m_editor->selText());
}

std::int64_t TSynEdit::searchReplace(const QString &search, const QString &replacement,
                                     std::uint32_t options)
{
    return m_editor->searchReplace(search.toStdString(), replacement.toStdString(), options);
}

void TSynEdit::markTextAsSaved()
{
    m_editor->markTextAsSaved();
    viewport()->update();
}

void TSynEdit::cutToClipboard()
{
    m_editor->executeCommand(syn::Command::ecCut);
}
void TSynEdit::copyToClipboard()
{
    m_editor->executeCommand(syn::Command::ecCopy);
}
void TSynEdit::pasteFromClipboard()
{
    const synview::BusyCursor busy;
    const syn::ProgressScope progress(m_pasteProgress ? m_pasteProgress() : syn::Progress());
    m_editor->executeCommand(syn::Command::ecPaste);
}

void TSynEdit::setPasteProgress(std::function<syn::Progress()> start)
{
    m_pasteProgress = std::move(start);
}

TSynEditMarkupManager &TSynEdit::markupManager()
{
    return m_markupManager;
}

void TSynEdit::setPopupMenu(QMenu *menu)
{
    m_popupMenu = menu;
}
QMenu *TSynEdit::popupMenu() const
{
    return m_popupMenu;
}

// ---- Status ----

void TSynEdit::beginUpdate()
{
    ++m_updateLock;
}

void TSynEdit::endUpdate()
{
    if (m_updateLock > 0 && --m_updateLock == 0 && m_pendingChanges != 0) {
        const std::uint32_t changes = std::exchange(m_pendingChanges, 0);
        emit statusChange(changes);
    }
}

void TSynEdit::onStatus(std::uint32_t changes)
{
    updateScrollBars();
    if (changes & (syn::scCaretX | syn::scCaretY)) {
        restartCaretBlink();
        m_typingReady.start();
    }
    if ((changes & syn::scSelection) && m_editor->selAvail())
        offerPrimarySelection();
    viewport()->update();
    m_pendingChanges |= changes;
    if (m_updateLock == 0 && m_pendingChanges != 0) {
        const std::uint32_t pending = std::exchange(m_pendingChanges, 0);
        emit statusChange(pending);
    }
}

void TSynEdit::onTextChange(void *context, syn::Line first, syn::Line removed, syn::Line inserted)
{
    auto *self = static_cast<TSynEdit *>(context);
    QWidget *view = self->viewport();
    const syn::Line lineCount = self->m_editor->document().lineCount();
    const bool gutterResized = synview::SynGutter::digits(lineCount) !=
                               synview::SynGutter::digits(lineCount - inserted + removed);
    const syn::Line row = first - self->m_editor->topLine();
    if (gutterResized || row <= 0) {
        view->update();
    } else if (row * self->m_lineHeight < view->height()) {
        const int top = int(row) * self->m_lineHeight;
        view->update(0, top, view->width(), view->height() - top);
    }
}

void TSynEdit::offerPrimarySelection()
{
    // The size in bytes, from the bytes of both ends; a column block counts its whole lines.
    const syn::Point b = m_editor->blockBegin(), e = m_editor->blockEnd();
    const syn::Document &doc = m_editor->document();
    const bool column = m_editor->selectionMode() == syn::SelectionMode::Column;
    const syn::LineColumns &columns = m_editor->columns();
    const syn::Pos from = doc.lineStart(b.line) + (column ? 0 : columns.hit(b.line, b.column).byte);
    const syn::Pos to = column ? doc.lineStart(e.line + 1)
                               : doc.lineStart(e.line) + columns.hit(e.line, e.column).byte;
    synview::offerPrimarySelection(this, to - from, [this] { return m_editor->selText(); });
}

// ---- Geometry ----

QRect TSynEdit::textArea() const
{
    const int left = gutterWidth() + TextMargin;
    return {left, 0, viewport()->width() - left, viewport()->height()};
}

int TSynEdit::gutterWidth() const
{
    return synview::SynGutter::width(m_editor->document().lineCount(), m_charWidth);
}

int TSynEdit::lineHeight() const
{
    return m_lineHeight;
}
qreal TSynEdit::charWidth() const
{
    return m_charWidth;
}

QPoint TSynEdit::pixelOf(syn::Point p) const
{
    const int x = gutterWidth() + TextMargin +
                  int(std::lround((p.column - m_editor->leftChar()) * m_charWidth));
    return {x, int(p.line - m_editor->topLine()) * m_lineHeight};
}

syn::Point TSynEdit::pointAt(QPoint pos) const
{
    const qreal cells = (pos.x() - gutterWidth() - TextMargin) / m_charWidth;
    const std::int64_t x = m_editor->leftChar() + std::max<std::int64_t>(0, std::lround(cells));
    const std::int64_t row =
        pos.y() < 0 ? -1 - (-pos.y() - 1) / m_lineHeight : pos.y() / m_lineHeight;
    const syn::Line y =
        std::clamp<syn::Line>(m_editor->topLine() + row, 0, m_editor->document().lineCount() - 1);
    return {y, x};
}

void TSynEdit::remeasure()
{
    const QFontMetricsF fm(font());
    m_charWidth = std::max<qreal>(1, fm.horizontalAdvance(QLatin1Char('M')));
    m_lineHeight = std::max(1, int(std::ceil(fm.height())));
    const int textWidth = viewport()->width() - gutterWidth() - TextMargin;
    m_editor->setWindowSize(viewport()->height() / m_lineHeight,
                            std::max<std::int64_t>(0, std::int64_t(textWidth / m_charWidth)));
    updateScrollBars();
    viewport()->update();
}

void TSynEdit::updateScrollBars()
{
    if (m_syncingScrollBars)
        return;
    m_syncingScrollBars = true;
    const syn::Document &doc = m_editor->document();
    const int lines = int(viewport()->height() / m_lineHeight);
    const int chars = int((viewport()->width() - gutterWidth() - TextMargin) / m_charWidth);
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, int(std::max<syn::Line>(0, doc.lineCount() - std::max(lines, 1))));
    v->setPageStep(std::max(lines, 1));
    v->setValue(int(m_editor->topLine()));
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, int(std::max<std::int64_t>(0, m_editor->maxColumn() + 1 - std::max(chars, 1))));
    h->setPageStep(std::max(chars, 1));
    h->setValue(int(m_editor->leftChar()));
    m_syncingScrollBars = false;
}

void TSynEdit::scrollContentsBy(int, int)
{
    if (m_syncingScrollBars)
        return;
    m_syncingScrollBars = true;
    m_editor->setTopLine(verticalScrollBar()->value());
    m_editor->setLeftChar(horizontalScrollBar()->value());
    m_syncingScrollBars = false;
    viewport()->update();
}

// ---- Painting ----

void TSynEdit::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QFontMetricsF fm(font());
    synview::PaintFrame frame;
    frame.font = font();
    frame.charWidth = m_charWidth;
    frame.lineHeight = m_lineHeight;
    frame.ascent = int(std::ceil(fm.ascent()));
    frame.textLeft = gutterWidth() + TextMargin;
    frame.area = viewport()->rect();
    frame.dirty = event->rect();
    frame.caretVisible = hasFocus() && m_caretVisible;
    updateBracket();
    frame.bracket = m_bracket;
    const syn::Line top = m_editor->topLine();
    const int rows = frame.area.height() / m_lineHeight + 1;
    synview::SynGutter::paint(painter, m_editor->document(), frame.font, m_charWidth, m_lineHeight,
                              frame.ascent, top, rows, frame.area.height());
    painter.fillRect(QRect(gutterWidth(), 0, TextMargin, frame.area.height()), Qt::white);
    m_painter->paint(painter, *m_editor, *m_slicer, m_markupManager, frame);
}

// The bracket search reads up to its budget of text, so it runs only when the caret or the
// text has changed since the last paint, not on every caret blink or scroll.
void TSynEdit::updateBracket()
{
    const syn::Point caret = m_editor->caret();
    const syn::LineColumns &columns = m_editor->columns();
    if (caret == m_bracketCaret && columns.version() == m_bracketVersion)
        return;
    m_bracketCaret = caret;
    m_bracketVersion = columns.version();
    const syn::Line line = caret.line;
    const std::int64_t byte = columns.hit(line, caret.column).byte;
    const syn::LineCheckpoint known = columns.checkpointAtByte(line, byte - 1);
    const syn::QuoteParity parity{m_editor->document().lineStart(line) + known.byte,
                                  known.mode == syn::ScanMode::InQuotedString ? 1 : 0};
    m_bracket = syn::bracketHighlight(m_editor->document(), line, byte, parity);
}

void TSynEdit::updateCaret()
{
    const QPoint at = pixelOf(m_editor->caret());
    viewport()->update(QRect(at.x() - 1, at.y(), int(std::ceil(m_charWidth)) + 2, m_lineHeight));
}

void TSynEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    remeasure();
}

void TSynEdit::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        remeasure(); // the caret keeps its line and column: they live in the model
}

// ---- Keyboard ----

void TSynEdit::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
    emit keyDown(event);
    if (event->isAccepted())
        return;
    event->accept();
    const syn::Mods mods = synview::toSynMods(*event);
    if (const auto key = synview::toSynKey(*event)) {
        std::optional<synview::BusyCursor> busy;
        std::optional<syn::ProgressScope> progress;
        if (syn::findCommand(*key, mods) == syn::Command::ecPaste) {
            busy.emplace();
            progress.emplace(m_pasteProgress ? m_pasteProgress() : syn::Progress());
        }
        if (m_editor->handleKey(*key, mods))
            return;
    }
    const QString text = event->text();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool meta = event->modifiers() & Qt::MetaModifier;
    // Ctrl+Alt is AltGr on Windows.
    if (!text.isEmpty() && text.at(0).isPrint() && ctrl == alt && !meta)
        m_editor->typeText(text.toStdString());
    else
        event->ignore();
}

void TSynEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        m_editor->typeText(event->commitString().toStdString());
    event->accept();
}

bool TSynEdit::focusNextPrevChild(bool)
{
    return false; // Tab and Shift+Tab are editor keys
}

void TSynEdit::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_editor->setFocused(true);
    restartCaretBlink();
}

void TSynEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blinkTimer.stop();
    m_editor->setFocused(false);
    viewport()->update();
}

void TSynEdit::restartCaretBlink()
{
    m_caretVisible = true;
    if (hasFocus() && QApplication::cursorFlashTime() > 0)
        m_blinkTimer.start();
}

// ---- Mouse ----

namespace {

// The number of the click `event` in its series: the next one after `count` when it is near the
// last click in place and time (the fifth starts again at one), else `alone`. The last click's
// time and place become the event's.
int countClick(const QMouseEvent &event, int alone, int count, qint64 &lastTime, QPoint &lastPos)
{
    const qint64 time = qint64(event.timestamp());
    const bool near = (event.position().toPoint() - lastPos).manhattanLength() <=
                      QApplication::startDragDistance();
    const bool again = near && count > 0 && time >= lastTime &&
                       time - lastTime <= QApplication::doubleClickInterval();
    lastTime = time;
    lastPos = event.position().toPoint();
    return again ? count % 4 + 1 : alone;
}

} // namespace

void TSynEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton)
        return; // the right button opens the context menu; caret and selection stay
    if (event->position().x() < gutterWidth())
        return;
    if (event->button() == Qt::MiddleButton) {
        const synview::BusyCursor busy;
        const syn::ProgressScope progress(m_pasteProgress ? m_pasteProgress() : syn::Progress());
        const std::string text = synview::loadPrimarySelection();
        m_editor->setCaret(pointAt(event->position().toPoint()));
        if (!text.empty())
            m_editor->paste(text, false);
        return;
    }
    m_clickCount = countClick(*event, 1, m_clickCount, m_lastClickTime, m_lastClickPos);
    clickAt(event, m_clickCount);
}

void TSynEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || event->position().x() < gutterWidth())
        return;
    // Qt sends this after the second press, with its timestamp: that press already counted.
    if (qint64(event->timestamp()) == m_lastClickTime && m_clickCount >= 2)
        return;
    // Without a press of its own it is a click too: Qt on X11 sends the fourth click of a series
    // so. Alone it is the second click of its own series.
    m_clickCount = countClick(*event, 2, m_clickCount, m_lastClickTime, m_lastClickPos);
    clickAt(event, m_clickCount);
}

void TSynEdit::clickAt(QMouseEvent *event, int count)
{
    const QPoint pos = event->position().toPoint();
    const syn::Point p = pointAt(pos);
    const syn::Point cell{
        p.line,
        m_editor->leftChar() +
            std::max<std::int64_t>(
                0, std::int64_t(std::floor((pos.x() - gutterWidth() - TextMargin) / m_charWidth)))};
    m_selecting = m_dragPending = m_dragging = false;
    switch (count) {
    case 2:
        m_editor->selectWordAt(cell);
        emit dblClick();
        return;
    case 3:
        m_editor->selectLineAt(p.line);
        return;
    case 4:
        m_editor->selectParagraphAt(p.line);
        return;
    default:
        break;
    }
    if (m_editor->insideSelection(cell)) { // with any modifier
        m_dragPending = true;
        m_pressPos = pos;
        return;
    }
    if (event->modifiers() & Qt::AltModifier)
        return; // column selection by mouse is off
    if (event->modifiers() & Qt::ShiftModifier) {
        moveBlockEnd(p);
    } else {
        m_editor->setCaret(p);
    }
    m_selecting = true;
}

void TSynEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    if (m_dragPending &&
        (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragPending = false;
        m_dragging = true;
        viewport()->setCursor(Qt::DragMoveCursor);
    }
    if (m_selecting) {
        m_selectPos = pos;
        extendSelection();
        if (textArea().contains(pos))
            m_autoScroll.stop();
        else if (!m_autoScroll.isActive())
            m_autoScroll.start();
    }
}

// Extends the selection to the pointer; left of the text (over the gutter) that is the column
// before the first visible one, so that the view scrolls left.
void TSynEdit::extendSelection()
{
    syn::Point p = pointAt(m_selectPos);
    if (m_selectPos.x() < gutterWidth() + TextMargin)
        p.column = std::max<std::int64_t>(0, m_editor->leftChar() - 1);
    moveBlockEnd(p);
}

void TSynEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, event->position().toPoint(),
                               event->globalPosition().toPoint(), event->modifiers());
        m_contextMenuFromRelease = true;
        QCoreApplication::sendEvent(viewport(), &menu);
        m_contextMenuFromRelease = false;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const syn::Point p = pointAt(event->position().toPoint());
    if (m_dragging) {
        viewport()->setCursor(Qt::IBeamCursor);
        if (textArea().contains(event->position().toPoint())) // elsewhere the drag is cancelled
            m_editor->dropSelection(p, event->modifiers() & Qt::ControlModifier);
    } else if (m_dragPending) {
        m_editor->setCaret(p); // a click inside the selection without dragging
    }
    m_autoScroll.stop();
    m_selecting = m_dragPending = m_dragging = false;
}

// Platforms that ask for the menu on the press (X11) would open it before the release; those
// requests are dropped and the release makes its own. Keyboard requests pass unchanged.
bool TSynEdit::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ContextMenu && !m_contextMenuFromRelease &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TSynEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_popupMenu) {
        event->ignore();
        return;
    }
    m_popupMenu->popup(event->globalPos());
    event->accept();
}

void TSynEdit::wheelEvent(QWheelEvent *event)
{
    // Ctrl changes nothing here: the wheel never zooms. Touchpads report pixels, wheels
    // eighths of a degree (120 a notch, wheelScrollLines lines); fractions of a line or a
    // column are kept for the next event, as Qt's scroll bars keep them.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const qreal perNotch = QApplication::wheelScrollLines() / 120.0;
    const qreal lines = pixels.isNull() ? angle.y() * perNotch : pixels.y() / qreal(m_lineHeight);
    const qreal columns = pixels.isNull() ? angle.x() * perNotch : pixels.x() / m_charWidth;
    if (const std::int64_t steps = m_wheelLines.take(lines); steps != 0) {
        const syn::Line top = m_editor->topLine();
        m_editor->setTopLine(top - steps);
        if (m_editor->topLine() == top)
            m_wheelLines.reset(); // at an end: nothing may pile up behind it
    }
    if (const std::int64_t steps = m_wheelColumns.take(columns); steps != 0) {
        const std::int64_t left = m_editor->leftChar();
        m_editor->setLeftChar(std::max<std::int64_t>(0, left - steps));
        if (m_editor->leftChar() == left)
            m_wheelColumns.reset();
    }
    event->accept();
}

std::int64_t TSynEdit::WheelRest::take(qreal delta)
{
    if (delta * m_rest < 0)
        m_rest = 0; // the wheel turned back
    m_rest += delta;
    const auto whole = std::int64_t(m_rest); // towards zero
    m_rest -= qreal(whole);
    return whole;
}

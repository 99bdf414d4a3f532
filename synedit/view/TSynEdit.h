// TSynEdit: the source-editor widget. Paints the text model and turns keys and mouse into
// model commands.
#pragma once

#include "BracketMatch.h"
#include "Editor.h"
#include "Progress.h"
#include "SynEditMarkup.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QKeyEvent;
class QMenu;
namespace synview {
class LineSlicer;
class TextPainter;
class SynGutter;
} // namespace synview

// A caret or selection end as TSynEdit's callers see it: x the screen column, y the line, both
// counted from 1. Inside, the editor works with the model's 0-based syn::Point.
struct ScreenPoint
{
    std::int64_t x = 1;
    std::int64_t y = 1;
    bool operator==(const ScreenPoint &) const = default;
};

// Geometry: the gutter (line numbers and change bars) on the left of the viewport, then the
// text in cells of charWidth() x lineHeight(). The model (syn::Editor) owns text, caret,
// selection and the first visible line and column; this widget maps events onto it and paints
// only the lines and columns on screen.
//
// Events:
// Painting follows the document: every change of the text repaints the lines from the first
// one it touched down (tokens below may depend on it), whatever the caret did.
//  - statusChange(changes): syn::StatusChange bits, once per command (scText after any change
//    of the text); while a paint lock is
//    held (beginUpdate/endUpdate) they are collected and sent once when the last lock ends;
//    also sent with scFocus when the keyboard focus comes or goes.
//  - keyDown(event): sent for every key press before the key table sees it. A receiver that
//    takes the key calls event->accept(); the editor then leaves it alone (the event arrives
//    ignored). Connect directly (the default within one thread).
//  - dblClick(): after a double click has selected the word under the pointer.
// Context menu: opens when the right button is released, in the text or the gutter, on every
// platform (the press does nothing, so caret and selection stay). The request goes the usual
// Qt way: contextMenuPolicy CustomContextMenu sends customContextMenuRequested with a viewport
// position; otherwise setPopupMenu's menu opens at the pointer. The Menu key works the same.
// Clipboard: cut, copy and paste (also through their keys) use the system clipboard; a column
// block carries the extra format ColumnMimeType so that it pastes back as a block. The X11
// primary selection offers the last selected text, also after a deselect, until another
// program takes it; a selection above 64 MiB is read only when a program asks, while it lasts.
class TSynEdit : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr const char *ColumnMimeType = "application/x-lumevara-column-block";

    explicit TSynEdit(QWidget *parent = nullptr);
    ~TSynEdit() override;

    syn::Editor &editor();
    const syn::Editor &editor() const;

    // The whole text as lines of UTF-8 (no line ends). Assigning marks nothing as changed.
    void setLines(const QStringList &lines);
    QStringList lines() const;
    int lineCount() const;
    QString lineText(int index) const; // 0-based
    // The whole text at once, '\n' between lines; takes over the string's storage.
    // `emptyLine`: an empty text is one empty line, not no line (see syn::Document::setText).
    // `starts`: the text's line index when the loader made it (see syn::LineStarts).
    void setText(std::string &&text, bool emptyLine = false, syn::LineStarts &&starts = {});

    // Caret and selection in screen columns and lines counted from 1 (see ScreenPoint). Setting
    // the caret keeps the other coordinate; the model corrects the place as for
    // syn::Editor::setCaret.
    std::int64_t caretX() const;
    std::int64_t caretY() const;
    void setCaretX(std::int64_t x);
    void setCaretY(std::int64_t y);
    ScreenPoint caretXY() const;
    void setCaretXY(ScreenPoint p);
    ScreenPoint blockBegin() const;
    ScreenPoint blockEnd() const;
    void setBlockBegin(ScreenPoint p); // anchor; the caret stays the other end
    void setBlockEnd(ScreenPoint p);   // moves the caret there, keeping the anchor
    bool selAvail() const;
    QString selText() const;

    std::int64_t searchReplace(const QString &search, const QString &replacement,
                               std::uint32_t options);
    void markTextAsSaved();
    void cutToClipboard();
    void copyToClipboard();
    void pasteFromClipboard();

    // A paste (from any of its keys, the menu or the middle button) shows its progress through
    // this when set: called as the paste starts, it returns where the paste's reports go (see
    // syn::ProgressScope), and the paste drops what it returned when it ends.
    void setPasteProgress(std::function<syn::Progress()> start);

    TSynEditMarkupManager &markupManager();

    // The menu opened by the right button (not owned; nothing when null).
    void setPopupMenu(QMenu *menu);
    QMenu *popupMenu() const;

    // Paint lock: status changes are collected until the outermost endUpdate.
    void beginUpdate();
    void endUpdate();

    // Geometry, in viewport coordinates.
    int gutterWidth() const;
    int lineHeight() const;
    qreal charWidth() const;
    QPoint pixelOf(syn::Point p) const;   // top-left corner of the cell
    syn::Point pointAt(QPoint pos) const; // the cell under the pointer

signals:
    void statusChange(std::uint32_t changes);
    void dblClick();
    void keyDown(QKeyEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void onStatus(std::uint32_t changes);
    QRect textArea() const; // the viewport right of the gutter
    static void onTextChange(void *context, syn::Line first, syn::Line removed, syn::Line inserted);
    void remeasure();
    void updateScrollBars();
    void clickAt(QMouseEvent *event, int count);
    void extendSelection();
    void moveBlockEnd(syn::Point p); // setBlockEnd for the mouse, which works in model points
    void offerPrimarySelection();
    void restartCaretBlink();
    void updateCaret();
    void updateBracket();

    std::unique_ptr<syn::Editor> m_editor;
    std::unique_ptr<synview::LineSlicer> m_slicer;
    std::unique_ptr<synview::TextPainter> m_painter;
    std::unique_ptr<synview::SynGutter> m_gutter;
    TSynEditMarkupManager m_markupManager;
    QPointer<QMenu> m_popupMenu;
    bool m_contextMenuFromRelease = false;

    // The highlighted bracket pair, found again when the caret or the text changed.
    std::optional<syn::BracketPair> m_bracket;
    syn::Point m_bracketCaret{-1, -1};
    std::uint64_t m_bracketVersion = ~std::uint64_t(0);

    qreal m_charWidth = 8;
    int m_lineHeight = 16;
    int m_updateLock = 0;
    std::uint32_t m_pendingChanges = 0;
    bool m_syncingScrollBars = false;

    // Mouse state.
    int m_clickCount = 0;
    qint64 m_lastClickTime = 0;
    QPoint m_lastClickPos;
    bool m_selecting = false;
    bool m_dragPending = false; // button went down inside the selection
    bool m_dragging = false;
    QPoint m_pressPos;
    QPoint m_selectPos; // the pointer while selecting
    QTimer m_autoScroll;

    // Wheel turns too small for a whole line or column, kept until they add up to one.
    class WheelRest
    {
    public:
        std::int64_t take(qreal delta); // the whole steps, keeping the fraction
        void reset() { m_rest = 0; }

    private:
        qreal m_rest = 0;
    };
    WheelRest m_wheelLines;
    WheelRest m_wheelColumns;

    QTimer m_blinkTimer;
    QTimer m_typingReady; // readies the text for typing once the caret rests
    std::function<syn::Progress()> m_pasteProgress;
    bool m_caretVisible = true;
};

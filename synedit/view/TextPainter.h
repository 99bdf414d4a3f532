// Paints the visible rows of the text: backgrounds by markup priority, token colours, the
// margin line and the caret.
#pragma once

#include "BracketMatch.h"
#include "Editor.h"
#include "LineSlicer.h"
#include "SynEditMarkup.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace synview {

// Everything one paint needs, gathered by the widget.
struct PaintFrame
{
    QFont font;
    qreal charWidth = 8;
    int lineHeight = 16;
    int ascent = 12;
    int textLeft = 0; // x of the first visible column
    QRect area;       // the viewport, text and gutter
    QRect dirty;      // the part to paint again; rows outside it are left alone
    bool caretVisible = false;
    std::optional<syn::BracketPair> bracket; // the pair to highlight, found by the widget
};

class TextPainter
{
public:
    static inline const QColor Background{0xFF, 0xFF, 0xFF};
    static inline const QColor CurrentLineColor{0xDB, 0xDB, 0xDB};
    static inline const QColor SelectedColor{0x93, 0xC9, 0xFF};
    static inline const QColor BracketMatchColor{0xFF, 0xAC, 0x84};
    static inline const QColor RightEdgeColor{0xFF, 0xFF, 0xFF};
    static constexpr int RightEdge = 200; // the margin line stands after this column
    static constexpr int SelectionPriority = 50;

    // Foreground of a token kind (the attributes of the generic highlighter).
    static QColor tokenColor(syn::TokenKind kind);

    // Paints the rows from the editor's top line down to the bottom of frame.area.
    void paint(QPainter &painter, const syn::Editor &editor, LineSlicer &slicer,
               const TSynEditMarkupManager &markups, const PaintFrame &frame);

private:
    struct Cell
    {
        QColor background;
        int backPriority = -1;
    };
    struct Style
    {
        QColor foreground;
        int forePriority = -1;
        bool bold = false;
        int boldPriority = -1;
    };
    void applyMarkup(const SynMarkupInfo &info, std::size_t unit);
    void markColumns(const QColor &color, int priority, std::int64_t from, std::int64_t to);
    void paintRow(QPainter &painter, const syn::Editor &editor, LineSlicer &slicer,
                  const TSynEditMarkupManager &markups, const PaintFrame &frame, syn::Line line,
                  int y);
    void drawText(QPainter &painter, const PaintFrame &frame, int y);
    void drawGlyph(QPainter &painter, const QFont &font, bool bold, char32_t cp,
                   const QRectF &cells, qreal baseline);

    std::int64_t m_firstColumn = 0;
    std::int64_t m_columns = 0;
    std::vector<Unit> m_units;
    // The units of the rows painted last, kept while the text and the columns shown stay: a
    // caret blink paints its row again from here, without walking or tokenizing the line.
    struct Row
    {
        std::uint64_t version = 0;
        std::int64_t firstColumn = -1;
        std::int64_t columns = 0;
        std::vector<Unit> units;
    };
    std::unordered_map<syn::Line, Row> m_rows;
    void unitsOf(const syn::Editor &editor, LineSlicer &slicer, syn::Line line);
    std::vector<Cell> m_cells;
    std::vector<Style> m_styles;
    SynByteRanges m_ranges;

    // Advance and ink extent of the non-ASCII glyphs drawn in m_measuredFont, by code point
    // times two plus one when bold.
    struct GlyphExtent
    {
        qreal advance;
        qreal inkLeft;
        qreal inkRight;
    };
    QFont m_measuredFont;
    std::unordered_map<std::uint32_t, GlyphExtent> m_glyphs;
};

} // namespace synview

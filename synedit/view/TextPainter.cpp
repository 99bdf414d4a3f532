// Row painting: one pass over the visible characters of each visible line.
#include "TextPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace synview {
namespace {

const SynMarkupInfo kCurrentLine{TextPainter::CurrentLineColor, QColor(), false, 0, 0, 0};
const SynMarkupInfo kBracket{TextPainter::BracketMatchColor, QColor(), true, 0, 0, 0};

bool isAsciiGlyph(const Unit &u)
{
    return u.codePoint > 0x20 && u.codePoint < 0x7F;
}

} // namespace

QColor TextPainter::tokenColor(syn::TokenKind kind)
{
    switch (kind) {
    case syn::TokenKind::Blank:
        return {0x80, 0x00, 0x00};
    case syn::TokenKind::Identifier:
        return {0x1E, 0x1E, 0x1E};
    case syn::TokenKind::Number:
        return {0x00, 0x00, 0x8C};
    case syn::TokenKind::String:
    case syn::TokenKind::Symbol:
        break;
    }
    return {0x95, 0x00, 0x00};
}

void TextPainter::paint(QPainter &painter, const syn::Editor &editor, LineSlicer &slicer,
                        const TSynEditMarkupManager &markups, const PaintFrame &frame)
{
    const syn::Document &doc = editor.document();
    m_firstColumn = editor.leftChar();
    m_columns =
        std::int64_t(std::ceil((frame.area.right() + 1 - frame.textLeft) / frame.charWidth)) + 1;
    const syn::Point caret = editor.caret();

    painter.save();
    painter.setClipRect(
        QRect(frame.textLeft, 0, frame.area.width() - frame.textLeft, frame.area.height()));
    const syn::Line top = editor.topLine();
    const syn::Line rows = frame.area.height() / frame.lineHeight + 1;
    std::erase_if(m_rows,
                  [&](const auto &row) { return row.first < top || row.first >= top + rows; });
    for (int y = 0; y < frame.area.height(); y += frame.lineHeight) {
        const syn::Line line = top + y / frame.lineHeight;
        if (line >= doc.lineCount()) {
            painter.fillRect(QRect(frame.textLeft, y, frame.area.width(), frame.area.height() - y),
                             Background);
            break;
        }
        if (frame.dirty.intersects(QRect(0, y, frame.area.width(), frame.lineHeight)))
            paintRow(painter, editor, slicer, markups, frame, line, y);
    }

    // The caret: a vertical line in insert mode, a block in overwrite mode.
    const syn::Line caretRow = caret.line - top;
    if (frame.caretVisible && caretRow >= 0 && caretRow * frame.lineHeight < frame.area.height()) {
        const qreal x = frame.textLeft + (caret.column - m_firstColumn) * frame.charWidth;
        const int y = int(caretRow) * frame.lineHeight;
        if (editor.insertMode()) {
            painter.fillRect(QRectF(x, y, 2, frame.lineHeight), Qt::black);
        } else {
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter.fillRect(QRectF(x, y, frame.charWidth, frame.lineHeight), Qt::black);
        }
    }
    painter.restore();
}

void TextPainter::applyMarkup(const SynMarkupInfo &info, std::size_t unit)
{
    const Unit &u = m_units[unit];
    if (info.background.isValid())
        markColumns(info.background, info.backPriority, u.column, u.column + u.cells);
    Style &s = m_styles[unit];
    if (info.foreground.isValid() && info.forePriority >= s.forePriority) {
        s.foreground = info.foreground;
        s.forePriority = info.forePriority;
    }
    if (info.bold && info.boldPriority >= s.boldPriority) {
        s.bold = true;
        s.boldPriority = info.boldPriority;
    }
}

void TextPainter::markColumns(const QColor &color, int priority, std::int64_t from, std::int64_t to)
{
    from = std::max(from - m_firstColumn, std::int64_t(0));
    to = std::min(to - m_firstColumn, m_columns);
    for (std::int64_t c = from; c < to; ++c) {
        Cell &cell = m_cells[std::size_t(c)];
        if (priority >= cell.backPriority) {
            cell.background = color;
            cell.backPriority = priority;
        }
    }
}

void TextPainter::unitsOf(const syn::Editor &editor, LineSlicer &slicer, syn::Line line)
{
    Row &row = m_rows[line];
    const std::uint64_t version = editor.columns().version();
    if (row.version != version || row.firstColumn != m_firstColumn || row.columns != m_columns) {
        slicer.slice(line, m_firstColumn, m_columns, row.units);
        row.version = version;
        row.firstColumn = m_firstColumn;
        row.columns = m_columns;
    }
    m_units = row.units;
}

void TextPainter::paintRow(QPainter &painter, const syn::Editor &editor, LineSlicer &slicer,
                           const TSynEditMarkupManager &markups, const PaintFrame &frame,
                           syn::Line line, int y)
{
    const syn::Document &doc = editor.document();
    unitsOf(editor, slicer, line);
    m_cells.assign(std::size_t(m_columns), Cell{Background, -1});
    m_styles.assign(m_units.size(), Style{});
    for (std::size_t i = 0; i < m_units.size(); ++i)
        m_styles[i].foreground = tokenColor(m_units[i].kind);

    const std::int64_t endColumn = m_firstColumn + m_columns;
    if (line == editor.caret().line)
        markColumns(kCurrentLine.background, kCurrentLine.backPriority, m_firstColumn, endColumn);

    // Markups and the bracket pair mark characters by their bytes.
    const std::int64_t fromByte = m_units.empty() ? 0 : m_units.front().byte;
    const std::int64_t toByte = m_units.empty() ? 0 : m_units.back().byte + m_units.back().length;
    auto markBytes = [this](const SynMarkupInfo &info, std::int64_t a, std::int64_t b) {
        for (std::size_t i = 0; i < m_units.size(); ++i)
            if (m_units[i].byte >= a && m_units[i].byte < b)
                applyMarkup(info, i);
    };
    if (!m_units.empty()) {
        for (int k = 0; k < markups.count(); ++k) {
            const TSynEditMarkup *markup = markups.markup(k);
            m_ranges.clear();
            markup->rangesInLine(doc, line, fromByte, toByte, m_ranges);
            for (const auto &[a, b] : m_ranges)
                if (b > fromByte && a < toByte)
                    markBytes(markup->markupInfo(), a, b);
        }
        if (frame.bracket) {
            const syn::Pos start = doc.lineStart(line);
            for (const syn::Pos p : {frame.bracket->bracket, frame.bracket->partner})
                if (p >= start + fromByte && p < start + toByte)
                    markBytes(kBracket, p - start, p - start + 1);
        }
    }

    // The selection, by columns.
    if (editor.selAvail()) {
        const syn::Point b = editor.blockBegin(), e = editor.blockEnd();
        std::int64_t from = -1, to = -1;
        switch (editor.selectionMode()) {
        case syn::SelectionMode::Column:
            if (line >= b.line && line <= e.line) {
                from = b.column;
                to = e.column;
            }
            break;
        case syn::SelectionMode::Line:
            if (line >= b.line && (line < e.line || (line == e.line && e.column > 0))) {
                from = 0;
                to = endColumn;
            }
            break;
        case syn::SelectionMode::Normal:
            if (line >= b.line && line <= e.line) {
                from = line == b.line ? b.column : 0;
                // A selected line end shows as one more cell.
                to = line == e.line ? e.column : editor.columns().width(line) + 1;
            }
            break;
        }
        if (from >= 0)
            markColumns(SelectedColor, SelectionPriority, from, to);
    }

    // Backgrounds in runs of equal colour.
    for (std::int64_t c = 0; c < m_columns;) {
        std::int64_t d = c + 1;
        while (d < m_columns &&
               m_cells[std::size_t(d)].background == m_cells[std::size_t(c)].background)
            ++d;
        painter.fillRect(QRectF(frame.textLeft + c * frame.charWidth, y, (d - c) * frame.charWidth,
                                frame.lineHeight),
                         m_cells[std::size_t(c)].background);
        c = d;
    }
    const qreal edgeX = frame.textLeft + (RightEdge - m_firstColumn) * frame.charWidth;
    if (edgeX >= frame.textLeft) {
        painter.setPen(RightEdgeColor);
        painter.drawLine(QPointF(edgeX, y), QPointF(edgeX, y + frame.lineHeight - 1));
    }
    drawText(painter, frame, y);
}

// A glyph from a fallback font may be wider than its cells or reach beyond them: it is moved
// and squeezed into its cells and clipped to them, so that it never covers its neighbours. Glyphs
// that fit are drawn as they are; what fits is measured once per font.
void TextPainter::drawGlyph(QPainter &painter, const QFont &font, bool bold, char32_t cp,
                            const QRectF &cells, qreal baseline)
{
    const QString text = QString::fromUcs4(&cp, 1);
    const std::uint32_t key = std::uint32_t(cp) << 1 | std::uint32_t(bold);
    auto found = m_glyphs.find(key);
    if (found == m_glyphs.end()) {
        const QFontMetricsF metrics(font);
        // Measured as a character where it can be: a lone combining mark measured as a
        // string has no ink rectangle.
        const QRectF ink =
            cp < 0x10000 ? metrics.boundingRect(QChar(char16_t(cp))) : metrics.boundingRect(text);
        found =
            m_glyphs
                .emplace(key, GlyphExtent{metrics.horizontalAdvance(text), ink.left(), ink.right()})
                .first;
    }
    const GlyphExtent &extent = found->second;
    constexpr qreal Slack = 0.5; // antialiasing may touch the next pixel
    if (extent.inkLeft >= -Slack && extent.inkRight <= cells.width() + Slack &&
        extent.advance <= cells.width() + Slack) {
        painter.drawText(QPointF(cells.left(), baseline), text);
        return;
    }
    painter.save();
    painter.setClipRect(cells, Qt::IntersectClip);
    // The ink from its leftmost point (left of the origin for some glyphs) to the end of the
    // advance or of the ink, whichever is further.
    const qreal left = std::min<qreal>(0, extent.inkLeft);
    const qreal width = std::max(extent.advance, extent.inkRight) - left;
    painter.translate(cells.left(), baseline);
    if (width > cells.width())
        painter.scale(cells.width() / width, 1);
    painter.translate(-left, 0);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
}

void TextPainter::drawText(QPainter &painter, const PaintFrame &frame, int y)
{
    if (frame.font != m_measuredFont) {
        m_measuredFont = frame.font;
        m_glyphs.clear();
    }
    QFont bold = frame.font;
    bold.setBold(true);
    const qreal baseline = y + frame.ascent;
    QString run;
    for (std::size_t i = 0; i < m_units.size();) {
        const Unit &u = m_units[i];
        const Style &s = m_styles[i];
        const qreal x = frame.textLeft + (u.column - m_firstColumn) * frame.charWidth;
        if (u.codePoint >= 0 && u.codePoint <= 0x20) { // blanks and control characters
            ++i;
            continue;
        }
        painter.setPen(s.foreground);
        painter.setFont(s.bold ? bold : frame.font);
        if (!isAsciiGlyph(u)) {
            const char32_t cp = u.codePoint < 0 ? U'\uFFFD' : char32_t(u.codePoint);
            drawGlyph(painter, s.bold ? bold : frame.font, s.bold, cp,
                      QRectF(x, y, u.cells * frame.charWidth, frame.lineHeight), baseline);
            ++i;
            continue;
        }
        // A run of printable ASCII in one style, drawn at once: the font's own advance is the
        // cell width, so the glyphs stay on their cells.
        run.clear();
        std::size_t j = i;
        while (j < m_units.size() && isAsciiGlyph(m_units[j]) &&
               m_styles[j].foreground == s.foreground && m_styles[j].bold == s.bold &&
               m_units[j].column == u.column + std::int64_t(j - i)) {
            run += QChar(char16_t(m_units[j].codePoint));
            ++j;
        }
        painter.drawText(QPointF(x, baseline), run);
        i = j;
    }
}

} // namespace synview

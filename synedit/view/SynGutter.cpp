// Painting and measuring the gutter parts.
#include "SynGutter.h"

#include <QPainter>
#include <cmath>

namespace synview {

int SynGutter::digits(syn::Line lineCount)
{
    int n = 1;
    for (syn::Line v = lineCount; v >= 10; v /= 10)
        ++n;
    return std::max(n, MinDigits);
}

int SynGutter::lineNumberWidth(syn::Line lineCount, qreal charWidth)
{
    return int(std::lround(digits(lineCount) * charWidth)) + 1;
}

int SynGutter::width(syn::Line lineCount, qreal charWidth)
{
    return lineNumberWidth(lineCount, charWidth) + ChangesWidth;
}

void SynGutter::paint(QPainter &painter, const syn::Document &document, const QFont &font,
                      qreal charWidth, int lineHeight, int ascent, syn::Line firstLine, int rows,
                      int height)
{
    const syn::Line count = document.lineCount();
    const int numbersWidth = lineNumberWidth(count, charWidth);
    painter.fillRect(0, 0, width(count, charWidth), height, Qt::white);
    painter.setFont(font);
    painter.setPen(LineNumberColor);
    for (int row = 0; row < rows && firstLine + row < count; ++row) {
        const syn::Line line = firstLine + row;
        const int y = row * lineHeight;
        const QString number = QString::number(line + 1);
        const qreal x = numbersWidth - 1 - number.size() * charWidth;
        painter.drawText(QPointF(x, y + ascent), number);
        switch (document.changeMark(line)) {
        case syn::ChangeMark::Modified:
            painter.fillRect(numbersWidth, y, ChangesWidth, lineHeight, ModifiedColor);
            break;
        case syn::ChangeMark::Saved:
            painter.fillRect(numbersWidth, y, ChangesWidth, lineHeight, SavedColor);
            break;
        case syn::ChangeMark::None:
            break;
        }
    }
}

} // namespace synview

// The left gutter: line numbers and change bars (the marks, separator and folding parts are
// hidden and take no room).
#pragma once

#include "Document.h"

#include <QColor>
#include <QFont>

class QPainter;

namespace synview {

class SynGutter
{
public:
    static constexpr int MinDigits = 2;
    static constexpr int ChangesWidth = 4;
    static inline const QColor LineNumberColor{0xC8, 0xC8, 0xC8};
    static inline const QColor ModifiedColor{0x97, 0x00, 0x00};
    static inline const QColor SavedColor{0x11, 0xFF, 0x11};

    // Digits of the largest line number, at least MinDigits.
    static int digits(syn::Line lineCount);
    // Line-number part: digits x character width + 1 pixel; the change bars follow it.
    static int lineNumberWidth(syn::Line lineCount, qreal charWidth);
    static int width(syn::Line lineCount, qreal charWidth);

    // Paints lines [firstLine, firstLine + rows) (0-based) on white, one row per lineHeight,
    // numbers right-aligned in `font`.
    static void paint(QPainter &painter, const syn::Document &document, const QFont &font,
                      qreal charWidth, int lineHeight, int ascent, syn::Line firstLine, int rows,
                      int height);
};

} // namespace synview

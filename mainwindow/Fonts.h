// Font helpers: pixel heights from the window descriptions and family changes that keep a
// monospace fallback.
#pragma once

#include <QString>

class QWidget;

// Sets the family, asking for a fixed-pitch face, so that when the family is not installed the
// substitute is a monospace font too.
void setFontFamily(QWidget *widget, const QString &family);

// Sets the size in points; the family and its fallback stay.
void setFontPointSize(QWidget *widget, int points);

// The window descriptions give font heights in pixels at 96 DPI as the integer property
// "fontPixelHeight". Applies them to the root and every descendant that carries it, keeping the
// family given there and asking for a fixed-pitch face. Qt scales these pixels to the screen.
void applyDesignFonts(QWidget *root);

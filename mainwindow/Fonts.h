// Font helpers: pixel heights from the window descriptions and family changes that keep a
// monospace fallback.
#pragma once

#include <QString>

class QWidget;

// Sets the family. When it is not installed, an installed fixed-pitch family chosen here (the
// system's fixed font, else DejaVu Sans Mono) follows it, so the substitute is the same
// monospace face whatever fonts the machine has; font().family() still names the family asked for.
void setFontFamily(QWidget *widget, const QString &family);

// Sets the size in points; the family and its fallback stay.
void setFontPointSize(QWidget *widget, int points);

// The window descriptions give font heights in pixels at 96 DPI as the integer property
// "fontPixelHeight". Applies them to the root and every descendant that carries it, keeping the
// family given there and asking for a fixed-pitch face. Qt scales these pixels to the screen.
void applyDesignFonts(QWidget *root);

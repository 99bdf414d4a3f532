// Font helpers for the main window.
#include "Fonts.h"

#include <QFont>
#include <QVariant>
#include <QWidget>

namespace {

QFont withFixedPitchFallback(QFont font)
{
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

void applyPixelHeight(QWidget *widget)
{
    const QVariant height = widget->property("fontPixelHeight");
    if (!height.isValid())
        return;
    QFont font = withFixedPitchFallback(widget->font());
    font.setPixelSize(height.toInt());
    widget->setFont(font);
}

} // namespace

void setFontFamily(QWidget *widget, const QString &family)
{
    QFont font = widget->font();
    font.setFamilies({family});
    widget->setFont(withFixedPitchFallback(font));
}

void setFontPointSize(QWidget *widget, int points)
{
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(withFixedPitchFallback(font));
}

void applyDesignFonts(QWidget *root)
{
    applyPixelHeight(root);
    for (QWidget *child : root->findChildren<QWidget *>())
        applyPixelHeight(child);
}

// Font helpers for the main window.
#include "Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QVariant>
#include <QWidget>

namespace {

bool isInstalled(const QString &family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// True for a family that is installed under this name, not an alias resolved to another face,
// and whose face the font engine treats as fixed pitch.
bool isInstalledFixedPitch(const QString &family)
{
    const QFontInfo face{QFont(family)};
    return isInstalled(family) && face.family().compare(family, Qt::CaseInsensitive) == 0 &&
           face.fixedPitch();
}

// Left to the platform, a missing family is replaced by whatever its font configuration ranks
// first, which is proportional on many machines whatever the style hint says. So the program
// picks the substitute: the system's fixed font, the face that font resolves to when it names an
// alias ("monospace"), or DejaVu Sans Mono, which the install scripts provide.
QString fixedPitchSubstitute()
{
    static const QString substitute = [] {
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        for (const QString &family :
             {fixed.family(), QFontInfo(fixed).family(), QStringLiteral("DejaVu Sans Mono")}) {
            if (isInstalledFixedPitch(family))
                return family;
        }
        return QString();
    }();
    return substitute;
}

QFont withFixedPitchFallback(QFont font)
{
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    const QString family = font.families().value(0, font.family());
    const QString substitute = fixedPitchSubstitute();
    if (isInstalled(family) || substitute.isEmpty())
        font.setFamilies({family});
    else
        font.setFamilies({family, substitute});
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

// Registration of the compiled-in pictures and fonts.
#include "LumevaraResources.h"

#include <QFontDatabase>
#include <QtGlobal>

void initLumevaraResources()
{
    Q_INIT_RESOURCE(lumevara);
}

bool registerLumevaraFonts()
{
    static const bool registered = [] {
        initLumevaraResources();
        bool ok = true;
        for (const char *face : {":/fonts/RobotoMono-Regular.ttf", ":/fonts/RobotoMono-Bold.ttf"})
            ok = QFontDatabase::addApplicationFont(QString::fromLatin1(face)) >= 0 && ok;
        return ok;
    }();
    return registered;
}

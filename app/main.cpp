// Program entry: the application object, the two windows, the event loop.
#include "LumevaraResources.h"
#include "TApplication.h"
#include "Translations.h"
#include "unit1.h"
#include "unit2.h"

#include <QIcon>

int main(int argc, char *argv[])
{
    // Windows are designed at 96 DPI; Qt scales them by the screen's exact factor.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    TApplication app(argc, argv);
    installGermanTranslations(app);
    initLumevaraResources();
    TApplication::setWindowIcon(QIcon(":/pictures/lumevara.ico"));

    TForm1 form1;
    TForm2 form2(&form1);
    form1.setAboutWindow(&form2);

    form1.show();
    return TApplication::exec();
}

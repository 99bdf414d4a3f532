// Program entry: the application object, the two windows, the event loop.
#include "LumevaraResources.h"
#include "StandardDescriptors.h"
#include "TApplication.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "unit1.h"
#include "unit2.h"

#include <QIcon>
#include <QSessionManager>

int main(int argc, char *argv[])
{
    openStandardDescriptors();
    // Windows are designed at 96 DPI; Qt scales them by the screen's exact factor.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    TApplication app(argc, argv);
    installGermanTranslations(app);
    initLumevaraResources();
    TApplication::setWindowIcon(QIcon(":/pictures/lumevara.ico"));

    // From here on a termination signal waits for the event loop instead of ending the program
    // (the command-line open below included).
    TerminationSignals terminationSignals;
    TForm1 form1;
    TForm2 form2(&form1);
    form1.setAboutWindow(&form2);
    terminationSignals.closeOnRequest(&form1);
    // The end of the desktop session saves as closing does; a save the user must decide on
    // (it failed, or another program wrote the file) holds the session's end up when allowed.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form1,
                     [&form1](QSessionManager &manager) {
                         const bool mayAsk = manager.allowsInteraction();
                         const bool safe = form1.saveForSessionEnd(mayAsk);
                         if (mayAsk) {
                             if (!safe)
                                 manager.cancel();
                             manager.release();
                         }
                     });

    // A session manager would restart the program as "lumevara -session <id>", and that
    // argument names a file like any other: it is not restarted (the restart would open no
    // document anyway).
    QObject::connect(&app, &QGuiApplication::saveStateRequest, [](QSessionManager &manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    });

    form1.show();
    return TApplication::exec();
}

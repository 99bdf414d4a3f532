// Qt's own German texts (standard buttons, line-edit context menus).
#pragma once

class QCoreApplication;

// Loads qtbase_de from Qt's translations folder and installs it whatever the system language
// is. Returns false when the file is missing; Qt's English texts stay then.
bool installGermanTranslations(QCoreApplication &app);

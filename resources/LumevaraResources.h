// Registers the pictures and fonts compiled into the program (lumevara.qrc) with Qt.
#pragma once

// Safe to call more than once. Needed because the resources sit in a static library, whose
// automatic registration the linker may drop.
void initLumevaraResources();

// Makes the bundled faces (Roboto Mono Regular and Bold) known to this program's font database,
// whatever fonts the system has; nothing is installed for other programs. Needs the application
// object; safe to call more than once. False when a face could not be registered.
bool registerLumevaraFonts();

// Registers the pictures compiled into the program (lumevara.qrc) with Qt's resource system.
#pragma once

// Safe to call more than once. Needed because the resources sit in a static library, whose
// automatic registration the linker may drop.
void initLumevaraResources();

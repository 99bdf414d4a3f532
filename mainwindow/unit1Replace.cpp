// TForm1: the search-and-replace area.
#include "unit1.h"

#include <QCloseEvent>
#include <QKeyEvent>

void TForm1::connectReplaceHandlers() {}

void TForm1::MenuItem2Click(QObject *) {}

void TForm1::xClick(QObject *) {}

void TForm1::LosClick(QObject *) {}

void TForm1::SuchenErsetzen() {}

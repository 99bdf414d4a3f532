// TForm1: the quick search box, its match count and the jump to the next match.
#include "unit1.h"

#include <QCloseEvent>
#include <QKeyEvent>

void TForm1::connectSearchHandlers() {}

void TForm1::SuchenChange(QObject *) {}

void TForm1::SuchenX() {}

void TForm1::SuchenKeyPress(QObject *, QChar &) {}

void TForm1::GefundenClick(QObject *) {}

void TForm1::SuchenClick(QObject *) {}

void TForm1::SynEditDblClick(QObject *) {}

// TForm1: the editor's context menu.
#include "unit1.h"

#include <QCloseEvent>
#include <QKeyEvent>

void TForm1::connectPopupHandlers() {}

void TForm1::AusschneidenClick(QObject *) {}

void TForm1::KopierenClick(QObject *) {}

void TForm1::EinfugenClick(QObject *) {}

void TForm1::Text8Click(QObject *) {}

void TForm1::Text9Click(QObject *) {}

void TForm1::Text10Click(QObject *) {}

void TForm1::Text11Click(QObject *) {}

void TForm1::Text12Click(QObject *) {}

void TForm1::Text15Click(QObject *) {}

void TForm1::Text20Click(QObject *) {}

void TForm1::Text25Click(QObject *) {}

void TForm1::Text30Click(QObject *) {}

void TForm1::MenuItem3Click(QObject *) {}

void TForm1::MenuItem4Click(QObject *) {}

void TForm1::MenuItem1Click(QObject *) {}

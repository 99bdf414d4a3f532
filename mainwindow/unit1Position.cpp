// TForm1: the caret position display and the go-to boxes.
#include "unit1.h"

#include <QCloseEvent>
#include <QKeyEvent>

void TForm1::connectPositionHandlers() {}

void TForm1::SynEditStatusChange(QObject *, std::uint32_t) {}

void TForm1::ZeileKeyPress(QObject *, QChar &) {}

void TForm1::SpalteKeyPress(QObject *, QChar &) {}

void TForm1::ZeileSpalte() {}

// TForm1: the caret position display and the go-to boxes.
#include "unit1.h"

#include "IntegerText.h"
#include "KeyPressFilter.h"

namespace {

// Writing the text a control already shows does nothing (no cursor reset, no change signal).
// A number longer than the box shows its beginning: setText puts the cursor at the end, which
// would scroll the leading digits out of sight.
void showText(QLineEdit *box, const QString &text)
{
    if (box->text() == text)
        return;
    box->setText(text);
    if (!box->hasFocus())
        box->setCursorPosition(0);
}

void showText(ClickLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

void TForm1::connectPositionHandlers()
{
    connect(SynEdit, &TSynEdit::statusChange, this,
            [this](std::uint32_t changes) { SynEditStatusChange(SynEdit, changes); });
    KeyPressFilter::install(Zeile, [this](QChar &key) { ZeileKeyPress(Zeile, key); });
    KeyPressFilter::install(Spalte, [this](QChar &key) { SpalteKeyPress(Spalte, key); });
}

void TForm1::SynEditStatusChange(QObject *, std::uint32_t)
{
    const std::int64_t lines = SynEdit->editor().document().fileLineCount();
    showText(Zeile, QString::number(SynEdit->caretY()));
    showText(Spalte, QString::number(SynEdit->caretX()));
    showText(Zeilen, "Zeilen: " + QString::number(lines));
}

void TForm1::ZeileKeyPress(QObject *, QChar &Key)
{
    if (Key == QChar(13))
        ZeileSpalte();
}

void TForm1::SpalteKeyPress(QObject *, QChar &Key)
{
    if (Key == QChar(13))
        ZeileSpalte();
}

// Both boxes are converted before the caret moves: every move rewrites them. A conversion
// failure leaves the handler and reaches the application's error report with nothing moved.
void TForm1::ZeileSpalte()
{
    const std::int32_t line = search::StrToInt(Zeile->text().toStdString());
    const std::int32_t column = search::StrToInt(Spalte->text().toStdString());
    SynEdit->setCaretY(line);
    SynEdit->setCaretX(column);
    SynEdit->setFocus(Qt::OtherFocusReason);
}

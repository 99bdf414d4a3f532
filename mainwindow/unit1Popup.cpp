// TForm1: the editor's context menu.
#include "unit1.h"

#include "Fonts.h"
#include "unit2.h"

void TForm1::connectPopupHandlers()
{
    // Opens on the right button's release over text or gutter; caret and selection stay.
    SynEdit->setPopupMenu(Popup);
    const std::pair<QAction *, void (TForm1::*)(QObject *)> items[] = {
        {Ausschneiden, &TForm1::AusschneidenClick},
        {Kopieren, &TForm1::KopierenClick},
        {Einfugen, &TForm1::EinfugenClick},
        {MenuItem2, &TForm1::MenuItem2Click},
        {Text8, &TForm1::Text8Click},
        {Text9, &TForm1::Text9Click},
        {Text10, &TForm1::Text10Click},
        {Text11, &TForm1::Text11Click},
        {Text12, &TForm1::Text12Click},
        {Text15, &TForm1::Text15Click},
        {Text20, &TForm1::Text20Click},
        {Text25, &TForm1::Text25Click},
        {Text30, &TForm1::Text30Click},
        {MenuItem3, &TForm1::MenuItem3Click},
        {MenuItem4, &TForm1::MenuItem4Click},
        {MenuItem1, &TForm1::MenuItem1Click},
    };
    for (const auto &entry : items) {
        QAction *item = entry.first;
        const auto handler = entry.second;
        connect(item, &QAction::triggered, this, [this, item, handler] { (this->*handler)(item); });
    }
}

void TForm1::AusschneidenClick(QObject *)
{
    SynEdit->cutToClipboard();
}

void TForm1::KopierenClick(QObject *)
{
    SynEdit->copyToClipboard();
}

// Pastes as ordinary text unless the clipboard holds a column block copied from this editor.
void TForm1::EinfugenClick(QObject *)
{
    SynEdit->pasteFromClipboard();
}

void TForm1::Text8Click(QObject *)
{
    setFontPointSize(SynEdit, 8);
}

void TForm1::Text9Click(QObject *)
{
    setFontPointSize(SynEdit, 9);
}

void TForm1::Text10Click(QObject *)
{
    setFontPointSize(SynEdit, 10);
}

void TForm1::Text11Click(QObject *)
{
    setFontPointSize(SynEdit, 11);
}

void TForm1::Text12Click(QObject *)
{
    setFontPointSize(SynEdit, 12);
}

void TForm1::Text15Click(QObject *)
{
    setFontPointSize(SynEdit, 15);
}

void TForm1::Text20Click(QObject *)
{
    setFontPointSize(SynEdit, 20);
}

void TForm1::Text25Click(QObject *)
{
    setFontPointSize(SynEdit, 25);
}

void TForm1::Text30Click(QObject *)
{
    setFontPointSize(SynEdit, 30);
}

void TForm1::MenuItem3Click(QObject *)
{
    setFontFamily(SynEdit, "Roboto Mono");
}

void TForm1::MenuItem4Click(QObject *)
{
    setFontFamily(SynEdit, "Consolas");
}

// Not modal: the main window stays usable while the about window is shown.
void TForm1::MenuItem1Click(QObject *)
{
    if (m_form2)
        m_form2->show();
}

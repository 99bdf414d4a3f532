// TForm1: the quick search box, its match count and the jump to the next match.
#include "unit1.h"

#include "KeyPressFilter.h"
#include "QuickSearch.h"
#include "SynEditMarkup.h"

void TForm1::connectSearchHandlers()
{
    connect(Suchen, &QLineEdit::textChanged, this, [this] { SuchenChange(Suchen); });
    KeyPressFilter::install(Suchen, [this](QChar &key) { SuchenKeyPress(Suchen, key); });
    connect(Gefunden, &ClickLabel::clicked, this, [this] { GefundenClick(Gefunden); });
    connect(SynEdit, &TSynEdit::dblClick, this, [this] { SynEditDblClick(SynEdit); });
}

void TForm1::SuchenChange(QObject *)
{
    SuchenX();
}

// Counts the trimmed box text over the whole document (ASCII letters folded only) and hands it
// to the highlight; an empty text clears the highlight and the editor's selection.
void TForm1::SuchenX()
{
    const search::QuickCount result =
        search::quickSearchCount(SynEdit->editor().document().view(), Suchen->text().toStdString());
    if (result.searchString.empty()) {
        FMarkup->setSearchString(std::string());
        const ScreenPoint caret = SynEdit->caretXY();
        SynEdit->setBlockBegin(caret);
        SynEdit->setBlockEnd(caret);
    } else {
        FMarkup->setSearchOptions(0);
        FMarkup->setSearchString(result.searchString);
    }
    Gefunden->setText(QString::fromStdString(result.label));
}

void TForm1::SuchenKeyPress(QObject *Sender, QChar &Key)
{
    if (Key == QChar(13)) {
        SuchenClick(Sender);
        Key = QChar(0);
    }
}

void TForm1::GefundenClick(QObject *Sender)
{
    SuchenClick(Sender);
}

// The jump: the untrimmed box text, found by the editor's search (full Unicode case folding)
// from the caret, then once from the top; with no occurrence at all the caret goes to 1, 1.
void TForm1::SuchenClick(QObject *)
{
    const QString text = Suchen->text();
    if (text.isEmpty())
        return;
    // Clearing first makes the markup recompute even for an unchanged text.
    FMarkup->setSearchString(std::string());
    FMarkup->setSearchString(text.toStdString());
    FMarkup->setSearchOptions(0);
    if (SynEdit->searchReplace(text, QString(), 0) != 0)
        return;
    SynEdit->setCaretXY({1, 1});
    if (SynEdit->searchReplace(text, QString(), 0) != 0)
        return;
    const ScreenPoint caret = SynEdit->caretXY();
    SynEdit->setBlockBegin(caret);
    SynEdit->setBlockEnd(caret);
    Zeile->setText("1");
    Spalte->setText("1");
    SynEdit->setCaretY(1);
    SynEdit->setCaretX(1);
}

void TForm1::SynEditDblClick(QObject *)
{
    const QString word = SynEdit->selText();
    if (!word.isEmpty())
        Suchen->setText(word);
}

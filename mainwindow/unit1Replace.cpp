// TForm1: the search-and-replace area.
#include "unit1.h"

#include "BusyCursor.h"
#include "Progress.h"
#include "ReplaceReport.h"
#include "WorkProgress.h"

void TForm1::connectReplaceHandlers()
{
    connect(Los, &ClickLabel::clicked, this, [this] { LosClick(Los); });
    connect(Ui::Form1::x, &ClickLabel::clicked, this, [this] { xClick(Ui::Form1::x); });
}

void TForm1::MenuItem2Click(QObject *)
{
    Panel1->setFixedHeight(130);
}

void TForm1::xClick(QObject *)
{
    Panel1->setFixedHeight(27);
}

void TForm1::LosClick(QObject *)
{
    SuchenErsetzen();
}

// Replaces every occurrence in the whole text as one undo step (the editor's replace-all runs
// from the caret, which is put at the top first) and reports both texts. Both boxes must hold
// something: an empty replacement is not offered.
void TForm1::SuchenErsetzen()
{
    const QString searched = SuchenEdit->text();
    const QString replacement = ErsetzenEdit->text();
    if (searched.isEmpty() || replacement.isEmpty())
        return;
    Zeile->setText("1");
    Spalte->setText("1");
    SynEdit->setCaretY(1);
    SynEdit->setCaretX(1);
    SynEdit->setFocus(Qt::OtherFocusReason);
    {
        const synview::BusyCursor busy;
        const std::shared_ptr<WorkProgress> progress = documentWorkProgress(
            QStringLiteral("In „%1“ wird ersetzt"), QStringLiteral("Es wird ersetzt"));
        const syn::ProgressScope scope(
            [&progress](std::int64_t done, std::int64_t total) { progress->report(done, total); });
        SynEdit->searchReplace(searched, replacement, syn::ssoReplaceAll);
    }
    SynEdit->setFocus(Qt::OtherFocusReason);
    GesuchtErsetzt->setText(QString::fromStdString(
        search::replaceReport(searched.toStdString(), replacement.toStdString())));
    SuchenEdit->clear();
    ErsetzenEdit->clear();
}

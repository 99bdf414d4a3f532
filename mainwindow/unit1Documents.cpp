// TForm1: opening, saving, dropping and closing documents.
#include "unit1.h"

#include <QCloseEvent>
#include <QKeyEvent>

void TForm1::connectDocumentHandlers() {}

void TForm1::openCommandLineFile() {}

void TForm1::SpeichernClick(QObject *) {}

void TForm1::SpeichernTimerTimer(QObject *) {}

void TForm1::SynEditKeyDown(QObject *, QKeyEvent *) {}

void TForm1::FormDropFiles(QObject *, const QStringList &) {}

void TForm1::LoadFileToMemo(const QString &) {}

bool TForm1::SaveMemoToFile()
{
    return false;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
}

// The default error report's text and box.
#include "ErrorReport.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

QString errorReportText(const QString &message)
{
    QString text = message;
    if (!text.endsWith('.'))
        text += '.';
    return text +
           "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.";
}

std::unique_ptr<QMessageBox> createErrorReportBox(const QString &message)
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Critical, QGuiApplication::applicationDisplayName(), errorReportText(message),
        QMessageBox::Ok | QMessageBox::Abort);
    // The text names the button "Abort"; a translated "Abbrechen" (Cancel) would hide that it
    // ends the program.
    box->button(QMessageBox::Abort)->setText(QStringLiteral("Abort"));
    box->setTextFormat(Qt::PlainText); // the message may hold a path or a text with tags
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    return box;
}

ErrorReportChoice showErrorReport(const QString &message)
{
    const auto box = createErrorReportBox(message);
    return box->exec() == QMessageBox::Abort ? ErrorReportChoice::Abort : ErrorReportChoice::Ignore;
}

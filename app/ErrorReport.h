// The default error report: the box shown when an exception escapes an event handler.
#pragma once

#include <QString>
#include <memory>

class QMessageBox;

enum class ErrorReportChoice
{
    Ignore,
    Abort
};

// The report's text: the message with a full stop added when it has none, an empty line, and
// the two lines that explain the buttons.
QString errorReportText(const QString &message);

// The modal box titled with the application's display name, with OK (the default) and Abort.
std::unique_ptr<QMessageBox> createErrorReportBox(const QString &message);

// Shows the box and waits: OK means ignore and go on, Abort means end the program.
ErrorReportChoice showErrorReport(const QString &message);

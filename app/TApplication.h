// TApplication: the application object; reports exceptions that escape event handlers.
#pragma once

#include "ErrorReport.h"

#include <QApplication>
#include <functional>

class TApplication : public QApplication
{
    Q_OBJECT
public:
    using Reporter = std::function<ErrorReportChoice(const QString &message)>;

    // Named "Lumevara", without a display name, so window titles are shown as set. Qt sees no
    // argument but the program's name (see CommandLine.h for the others).
    TApplication(int &argc, char **argv);

    // Delivers the event; an exception thrown while handling it is shown by the reporter
    // (the modal error report unless replaced). Ignore returns to the event loop with the state
    // the handler left; Abort ends the process at once with exit code 1.
    bool notify(QObject *receiver, QEvent *event) override;

    void setErrorReporter(Reporter reporter);

private:
    Reporter m_reporter = showErrorReport;
};

// TApplication: the catch-all around event delivery.
#include "TApplication.h"

#include "CommandLine.h"

#include <cstdlib>
#include <exception>
#include <utility>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Qt has taken its own options out of argv by now; what is left are the program's
    // arguments, whose bytes name files exactly (Qt's decoded copy may not).
    document::keepCommandLine(argc, argv);
    // No display name: Qt appends it to every window title ("<path> — Lumevara"), and the title
    // must be exactly the caption. Boxes titled with applicationDisplayName() get this name.
    setApplicationName(QStringLiteral("Lumevara"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown exception");
    }
    if (m_reporter(message) == ErrorReportChoice::Abort)
        std::_Exit(EXIT_FAILURE);
    return false;
}

void TApplication::setErrorReporter(Reporter reporter)
{
    m_reporter = std::move(reporter);
}

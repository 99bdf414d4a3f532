// TApplication: the catch-all around event delivery.
#include "TApplication.h"

#include "CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

// Keeps the arguments, whose bytes name files exactly (Qt's decoded copy may not), and gives Qt
// the program's name only: Qt would take its own switches (-reverse, -platform, -style ...) out
// of the arguments, and this program has none, every argument names a file.
int &keepArgumentsFromQt(int argc, char **argv)
{
    document::keepCommandLine(argc, argv);
    static int programNameOnly = 0;
    programNameOnly = std::min(argc, 1);
    return programNameOnly;
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(keepArgumentsFromQt(argc, argv), argv)
{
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

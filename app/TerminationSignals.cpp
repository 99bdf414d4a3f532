// The self-pipe from the signal handler to the event loop.
#include "TerminationSignals.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request; a lost byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

const int TerminationSignals::handledSignals[signalCount] = {SIGTERM, SIGHUP, SIGINT};

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { handleRequests(); });

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < signalCount; ++i) {
        if (::sigaction(handledSignals[i], nullptr, &m_previous[i]) != 0 ||
            m_previous[i].sa_handler == SIG_IGN)
            continue; // started with nohup, or in the background of a shell
        m_installed[i] = ::sigaction(handledSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    for (int i = 0; i < signalCount; ++i) {
        if (m_installed[i])
            ::sigaction(handledSignals[i], &m_previous[i], nullptr);
    }
}

void TerminationSignals::closeOnRequest(QWidget *window)
{
    m_window = window;
    // A request that came before there was a window (during the open at the start, or its
    // questions) closes it as soon as the event loop runs.
    if (std::exchange(m_pending, false) && window)
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

void TerminationSignals::handleRequests()
{
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_window)
        m_window->close();
    else
        m_pending = true;
}

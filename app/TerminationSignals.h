// SIGTERM, SIGHUP and SIGINT (logout, shutdown, kill, Ctrl+C in a terminal) as close requests.
//
// The handler only writes a byte to a pipe (the one thing a signal handler may safely do); the
// event loop reads it and closes the window as its close button would, so the document is
// saved first. A save running when the signal comes is never interrupted: the request waits
// until the event loop runs again.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <csignal>

class QSocketNotifier;

class TerminationSignals : public QObject
{
public:
    // Installs the handlers (a signal the program was started ignoring stays ignored). Requests
    // from now on wait until the event loop handles them.
    explicit TerminationSignals(QObject *parent = nullptr);
    // Puts the handlers found before back.
    ~TerminationSignals() override;

    // The window that each request closes; a request that came before it closes it at once.
    void closeOnRequest(QWidget *window);

private:
    void handleRequests();

    static constexpr int signalCount = 3;
    static const int handledSignals[signalCount];
    struct sigaction m_previous[signalCount] = {};
    bool m_installed[signalCount] = {};
    QSocketNotifier *m_notifier = nullptr;
    QPointer<QWidget> m_window;
    bool m_pending = false; // a request came before the window
};

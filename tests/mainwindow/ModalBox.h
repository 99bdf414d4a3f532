// Acting on a modal message box from a test: the box runs its own event loop, so the test
// schedules what to do before the call that shows it.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

// Runs `act` on the next modal message box once it is shown.
inline void whenModalBoxShows(std::function<void(QMessageBox *)> act)
{
    QTimer::singleShot(0, [act = std::move(act)]() mutable {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return whenModalBoxShows(std::move(act));
        act(box);
    });
}

// Busy cursor: the application's override cursor stack.
#include "BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace synview {

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

} // namespace synview

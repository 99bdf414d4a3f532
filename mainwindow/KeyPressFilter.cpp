// KeyPressFilter: the character of a key press, by reference, for handlers that may consume it.
#include "KeyPressFilter.h"

#include <QKeyEvent>
#include <QWidget>

KeyPressFilter *KeyPressFilter::install(QWidget *widget, Handler handler)
{
    auto *filter = new KeyPressFilter(widget, std::move(handler));
    widget->installEventFilter(filter);
    return filter;
}

KeyPressFilter::KeyPressFilter(QWidget *widget, Handler handler)
    : QObject(widget), m_handler(std::move(handler))
{
}

bool KeyPressFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    QChar key;
    if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)
        key = QChar(13);
    else if (keyEvent->text().size() == 1 && !keyEvent->text().at(0).isNull())
        key = keyEvent->text().at(0);
    else
        return false; // keys that type nothing (arrows, Shift ...) or more than one unit
    m_handler(key);
    return key.isNull();
}

// KeyPressFilter: gives a key-press handler the typed character by reference before the widget
// sees the key; setting the character to 0 consumes the key.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

class KeyPressFilter : public QObject
{
public:
    // Called for each key press that types one character (Enter and Return give 13). The
    // widget then processes the key as usual unless the handler set the character to 0; any
    // other change of the character is not passed on. Exceptions from the handler propagate.
    using Handler = std::function<void(QChar &key)>;

    // Installs a filter on `widget`, owned by it.
    static KeyPressFilter *install(QWidget *widget, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyPressFilter(QWidget *widget, Handler handler);

    Handler m_handler;
};

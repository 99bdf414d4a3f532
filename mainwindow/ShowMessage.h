// The main window's modal message boxes. Tests install a hook that receives each box's text
// instead of a box that would wait for a click.
#pragma once

#include <QString>
#include <functional>

// A modal box with the text and one OK button.
void ShowMessage(const QString &text);

// A modal box with the text of a failed save on closing and the choice between keeping the
// window open (the default) and closing it, losing the changes. True when the user chose to
// close.
bool askCloseAndDiscard(const QString &text);

// Called with the whole text of every box instead of showing it; its result answers the
// question of askCloseAndDiscard (true: close). An empty hook brings the real boxes back.
using MessageBoxHook = std::function<bool(const QString &text)>;
void setMessageBoxHook(MessageBoxHook hook);

// The main window's modal message boxes. Tests install a hook that receives each box's text
// instead of a box that would wait for a click.
#pragma once

#include <QString>
#include <QStringList>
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

// A modal question with one button per answer, the text shown as plain text. The first answer
// is the default and the answer of Escape, so it must be the one that loses nothing. Gives the
// index of the chosen answer.
int askQuestion(const QString &text, const QStringList &answers);

// Called with each question instead of showing it; returns the index of the answer. Without it
// a question goes to the message box hook, if one is installed, and gets the first answer.
using QuestionHook = std::function<int(const QString &text, const QStringList &answers)>;
void setQuestionHook(QuestionHook hook);

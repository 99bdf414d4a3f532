// Message boxes parented to the active window, so that they block it while they are open. Their
// texts hold paths and error texts from outside and are shown as plain text, never as markup.
#include "ShowMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace {

MessageBoxHook &hook()
{
    static MessageBoxHook installed;
    return installed;
}

QString closeQuestion(const QString &text)
{
    return text + QStringLiteral("\n\nDie Änderungen sind noch nicht gespeichert. Trotzdem "
                                 "schließen und die Änderungen verwerfen?");
}

} // namespace

void setMessageBoxHook(MessageBoxHook installed)
{
    hook() = std::move(installed);
}

void ShowMessage(const QString &text)
{
    if (hook()) {
        hook()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool askCloseAndDiscard(const QString &text)
{
    const QString question = closeQuestion(text);
    if (hook())
        return hook()(question);
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), question,
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QPushButton *keep = box.addButton(QStringLiteral("Offen lassen"), QMessageBox::RejectRole);
    QPushButton *close =
        box.addButton(QStringLiteral("Schließen und verwerfen"), QMessageBox::DestructiveRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == close;
}

namespace {

QuestionHook &questionHook()
{
    static QuestionHook installed;
    return installed;
}

} // namespace

void setQuestionHook(QuestionHook installed)
{
    questionHook() = std::move(installed);
}

int askQuestion(const QString &text, const QStringList &answers)
{
    if (questionHook())
        return questionHook()(text, answers);
    if (hook()) {
        hook()(text);
        return 0;
    }
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton *> buttons;
    for (const QString &answer : answers)
        buttons << box.addButton(answer, buttons.isEmpty() ? QMessageBox::RejectRole
                                                           : QMessageBox::AcceptRole);
    box.setDefaultButton(buttons.value(0));
    box.setEscapeButton(buttons.value(0));
    box.exec();
    return std::max<qsizetype>(0, buttons.indexOf(box.clickedButton()));
}

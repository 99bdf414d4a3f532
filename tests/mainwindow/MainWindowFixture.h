// A fresh main window per test, shown as the program shows it, with its layout settled.
#pragma once

#include "ShowMessage.h"
#include "unit1.h"

#include <QApplication>
#include <QLayout>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        settle();
    }

    // Lets pending layout requests run so that geometry reflects the latest size changes.
    void settle()
    {
        QApplication::processEvents();
        if (form->layout())
            form->layout()->activate();
    }

    // Makes the window the active one with the focus timer stopped, so that the keys a test
    // sends reach the widget it focuses.
    void activate()
    {
        form->TimerFocus->stop();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    std::unique_ptr<TForm1> form;
};

// A main window whose message boxes and questions are recorded instead of shown: a message box
// answers closeAnswer (its question, if any: true closes), a question the answer numbered
// `answer` (0, the default, loses nothing).
class RecordedBoxesTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        setMessageBoxHook([this](const QString &text) {
            messages << text;
            if (onMessage)
                onMessage();
            return closeAnswer;
        });
        setQuestionHook([this](const QString &text, const QStringList &answers) {
            questions << text;
            questionAnswers << answers;
            return answer;
        });
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        form.reset();
        setMessageBoxHook({});
        setQuestionHook({});
    }

    std::string editorText() const { return form->SynEdit->editor().document().text(); }

    QStringList messages;
    bool closeAnswer = false;
    std::function<void()> onMessage;
    QStringList questions;
    QList<QStringList> questionAnswers;
    int answer = 0;
};

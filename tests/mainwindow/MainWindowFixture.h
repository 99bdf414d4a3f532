// A fresh main window per test, shown as the program shows it, with its layout settled.
#pragma once

#include "unit1.h"

#include <QApplication>
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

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

// The about window: a frameless splash on top, centred over the main window, hidden by a click.
#include "unit2.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

class AboutWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mainForm = std::make_unique<QWidget>();
        mainForm->setGeometry(100, 80, 1066, 657);
        mainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainForm.get()));
        form = std::make_unique<TForm2>(mainForm.get());
    }

    void expectCentredOverMainForm()
    {
        const QPoint delta = form->geometry().center() - mainForm->geometry().center();
        EXPECT_LE(delta.manhattanLength(), 1) << delta.x() << "," << delta.y();
    }

    std::unique_ptr<QWidget> mainForm;
    std::unique_ptr<TForm2> form;
};

TEST_F(AboutWindowTest, IsAFramelessSplashOnTopWithItsPicture)
{
    EXPECT_EQ(form->objectName(), "Form2");
    EXPECT_EQ(form->windowTitle(), "Lumevara");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(700, 393));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0x01, 0x01, 0x01));
    EXPECT_TRUE(form->autoFillBackground());
    EXPECT_EQ(form->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->Image1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->Image1->geometry(), QRect(0, 0, 705, 395));
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(700, 394));
    EXPECT_FALSE(form->Image1->hasScaledContents());
}

TEST_F(AboutWindowTest, ShowsCentredHidesOnAClickAndShowsAgainCentred)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    expectCentredOverMainForm();
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The picture draws unscaled from the top-left corner.
    const QImage shot = form->grab().toImage();
    const QImage picture = form->Image1->pixmap().toImage();
    EXPECT_EQ(shot.pixel(10, 10), picture.pixel(10, 10));
    EXPECT_EQ(shot.pixel(350, 180), picture.pixel(350, 180));

    QTest::mouseClick(form->Image1, Qt::LeftButton, {}, QPoint(350, 200));
    EXPECT_FALSE(form->isVisible());

    mainForm->move(300, 200);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    expectCentredOverMainForm();
    // A click on the window itself (below the picture's last visible row there is none, so
    // send it straight to the window) hides it as well.
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(AboutWindowTest, OtherButtonsDoNotHide)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(form->Image1, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(form->isVisible());
}

// A window on top hides every box not on top: while it is shown, a box that opens (a message,
// the go-to's error report) is kept on top as well and becomes the active window. Once it is
// hidden, boxes are left as they are.
TEST_F(AboutWindowTest, BoxesOpenedWhileItIsShownStayAboveItAndTakeTheFocus)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (QWidget *parent : {mainForm.get(), static_cast<QWidget *>(nullptr)}) {
        QMessageBox box(QMessageBox::NoIcon, "Lumevara", "Ungültig", QMessageBox::Ok, parent);
        box.show();
        ASSERT_NE(box.windowHandle(), nullptr);
        EXPECT_TRUE(box.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(QTest::qWaitFor([&box] { return QApplication::activeWindow() == &box; }));
    }
    form->hide();
    QMessageBox later(QMessageBox::NoIcon, "Lumevara", "Später", QMessageBox::Ok, mainForm.get());
    later.show();
    EXPECT_FALSE(later.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

TEST_F(AboutWindowTest, ClosingTheMainWindowEndsTheProgramWhileTheAboutWindowIsShown)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The program ends through the event loop quitting by itself once its last window closed;
    // a timer that exits with 1 shows that it did not.
    QTimer::singleShot(0, mainForm.get(), [this] { mainForm->close(); });
    QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
}

} // namespace

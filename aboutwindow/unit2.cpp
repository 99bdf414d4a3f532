// TForm2: window flags, centring over the main window, and hiding on a click.
#include "unit2.h"

#include "LumevaraResources.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

TForm2::TForm2(QWidget *mainForm) : QWidget(nullptr), m_mainForm(mainForm)
{
    initLumevaraResources();
    setupUi(this);
    // A tool window keeps the taskbar entry with the main window; it must not keep the program
    // running once the main window has closed.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    Image1->installEventFilter(this);
}

void TForm2::FormClick(QObject *)
{
    close();
}

void TForm2::Image1Click(QObject *)
{
    close();
}

void TForm2::showEvent(QShowEvent *event)
{
    if (m_mainForm) {
        QRect frame(QPoint(), size());
        frame.moveCenter(m_mainForm->geometry().center());
        move(frame.topLeft());
    }
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void TForm2::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

// A window on top stays above every window that is not, so the box must be on top too; as the
// one shown later it then lies above this window. The show event comes before the window is
// mapped, in time for the window manager to see the state. Its focus is asked for once it is
// mapped.
void TForm2::keepAbove(QWidget *box)
{
    const Qt::WindowFlags flags = box->windowFlags() | Qt::WindowStaysOnTopHint;
    box->overrideWindowFlags(flags);
    if (QWindow *window = box->windowHandle())
        window->setFlags(flags);
    QTimer::singleShot(0, box, [box] {
        box->raise();
        box->activateWindow();
    });
}

void TForm2::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TForm2::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        FormClick(this);
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->windowType() == Qt::Dialog)
            keepAbove(widget);
        return false;
    }
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress)
        return true;
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Image1Click(Image1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

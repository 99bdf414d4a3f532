// ClickLabel: click signal and self-sizing for the labels and pictures of the main window.
#include "ClickLabel.h"

#include <QEvent>
#include <QMouseEvent>

// Labels show paths, search texts and counts as they are: a tag in them is text, not markup.
ClickLabel::ClickLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ClickLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    fitToText();
}

void ClickLabel::setText(const QString &text)
{
    QLabel::setText(text);
    fitToText();
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

void ClickLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}

void ClickLabel::fitToText()
{
    if (m_autoSize && pixmap().isNull())
        resize(sizeHint());
}

// ClickLabel: a label or picture that reports clicks and can size itself to its text.
#pragma once

#include <QLabel>

class ClickLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
public:
    explicit ClickLabel(QWidget *parent = nullptr);

    // With autoSize on, the label keeps its top-left corner and takes the size of its text
    // whenever the text or the font changes.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    // Hides QLabel::setText so that a text change through a ClickLabel pointer resizes the label.
    void setText(const QString &text);

signals:
    // A left-button press and release inside the label.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitToText();

    bool m_autoSize = false;
    bool m_pressed = false;
};

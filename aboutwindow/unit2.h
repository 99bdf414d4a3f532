// TForm2: the about window, a borderless splash picture built from resources/unit2.ui.
#pragma once

#include "ui_unit2.h"

#include <QPointer>
#include <QWidget>

// Frameless, always on top, centred over the main window whenever it is shown. A click on the
// window or its picture hides it again; it can be shown any number of times. While it is shown,
// every box that opens (a message, a question, a progress) is kept on top as well and takes the
// focus, so that it lies above this window, not hidden under it.
class TForm2 : public QWidget, public Ui::Form2
{
    Q_OBJECT
public:
    explicit TForm2(QWidget *mainForm = nullptr);

public slots:
    void FormClick(QObject *Sender);
    void Image1Click(QObject *Sender);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void keepAbove(QWidget *box);

    QPointer<QWidget> m_mainForm;
};

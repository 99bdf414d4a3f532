// TForm1: the main window, built from resources/unit1.ui, with its start-up and lifecycle handlers.
#pragma once

#include "ui_unit1.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;
class QVBoxLayout;
class TForm2;
class TSynEditMarkupHighlightAll;

// The controls of the window description are public members (inherited from Ui::Form1) under
// their control names (the label x is Ui::Form1::x, since QWidget::x() has the same name).
// Panel1's height is changed with Panel1->setFixedHeight(); SynEdit always
// fills the window below it.
class TForm1 : public QWidget, public Ui::Form1
{
    Q_OBJECT
public:
    // Builds the window from its description and runs FormCreate before returning.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The about window shown by the context menu; the application object owns it.
    void setAboutWindow(TForm2 *form2);

    QTimer *SpeichernTimer; // 2000 ms, created stopped
    QTimer *TimerFocus;     // 500 ms, created stopped; started by FormCreate

public slots:
    void FormCreate(QObject *Sender);
    void FormDestroy(QObject *Sender);
    void TimerFocusTimer(QObject *Sender);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The command-line open: loads the file named by the first program argument, if any. It
    // runs first in FormCreate, before the fonts and the start state are applied.
    void openCommandLineFile();

    QString FileNameX;                             // path the open document is saved to
    TSynEditMarkupHighlightAll *FMarkup = nullptr; // owned by SynEdit's markup manager
    QPointer<TForm2> m_form2;
    QVBoxLayout *m_layout = nullptr;
    bool m_shownBefore = false;
};

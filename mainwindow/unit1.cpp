// TForm1: construction from the window description, FormCreate, the focus timer and FormDestroy.
#include "unit1.h"

#include "Anchors.h"
#include "DocumentJournal.h"
#include "Fonts.h"
#include "LumevaraResources.h"
#include "OpenProgress.h"
#include "Recovery.h"
#include "unit2.h"

#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    initLumevaraResources();
    // The bundled Roboto Mono is known before the first font is resolved. Fonts are cosmetic:
    // without it the fixed-pitch substitute of Fonts.h takes its place.
    registerLumevaraFonts();
    setupUi(this);
    applyDesignFonts(this);

    SpeichernTimer = new QTimer(this);
    SpeichernTimer->setObjectName("SpeichernTimer");
    SpeichernTimer->setInterval(2000);
    TimerFocus = new QTimer(this);
    TimerFocus->setObjectName("TimerFocus");
    TimerFocus->setInterval(500);
    connect(TimerFocus, &QTimer::timeout, this, [this] { TimerFocusTimer(TimerFocus); });

    Anchors::install(Panel1);
    connectDocumentHandlers();
    connectPositionHandlers();
    connectSearchHandlers();
    connectReplaceHandlers();
    connectPopupHandlers();
    connectKeyHandlers();
    startJournal();
    FormCreate(this);
}

TForm1::~TForm1()
{
    // The children outlive this class's part of the object (QWidget destroys them later) and
    // still signal while they go, e.g. the editor losing the focus: no handler may run then.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    FormDestroy(this);
}

void TForm1::setAboutWindow(TForm2 *form2)
{
    m_form2 = form2;
}

void TForm1::FormCreate(QObject *)
{
    openCommandLineFile();
    if (FileNameX.isEmpty())
        journalOpened({}, std::nullopt);

    // Fonts are cosmetic: a failure skips the remaining font settings and nothing else.
    try {
        setFontFamily(SynEdit, "Roboto Mono");
        setFontPointSize(SynEdit, 11);
        setFontFamily(Memo1, "Roboto Mono");
        setFontPointSize(Memo1, 11);
        for (QWidget *w : std::initializer_list<QWidget *>{
                 Label1, Label2, Zeilen, UTF8, Los, Ui::Form1::x, Gefunden, GesuchtErsetzt, Zeile,
                 Spalte, Suchen, SuchenEdit, ErsetzenEdit})
            setFontFamily(w, "Roboto Mono");
    } catch (...) {
    }

    SpeichernOK->move(5, SpeichernOK->y());
    SpeichernOK->hide();
    Memo1->hide();

    // SynEdit fills the client area below Panel1, which keeps the top with its own height.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    Panel1->setFixedHeight(Panel1->height());
    m_layout->addWidget(Panel1);
    m_layout->addWidget(SynEdit, 1);

    // A file opened from the command line keeps the encoding its open found.
    if (FileNameX.isEmpty())
        UTF8->setText("UTF-8");
    Panel1->setFixedHeight(27);

    FMarkup = new TSynEditMarkupHighlightAll(SynEdit);
    FMarkup->markupInfo().background = QColor(0xFF, 0x8A, 0x8A);
    FMarkup->markupInfo().foreground = QColor();
    SynEdit->markupManager().addMarkup(FMarkup, false);

    TimerFocus->start();
}

void TForm1::FormDestroy(QObject *)
{
    FMarkup = nullptr;
}

void TForm1::TimerFocusTimer(QObject *)
{
    TimerFocus->stop();
    // Focus is cosmetic: a failure to take it is ignored.
    try {
        SynEdit->setFocus(Qt::OtherFocusReason);
    } catch (...) {
    }
}

void TForm1::showEvent(QShowEvent *event)
{
    // Centred on the desktop the first time the window appears.
    if (!m_shownBefore && screen()) {
        m_shownBefore = true;
        QRect frame(QPoint(), size());
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
    // The questions about edits a crash left come once the window they are about is there.
    if (!std::exchange(m_startQuestionsAsked, true))
        QTimer::singleShot(0, this, [this] {
            if (const std::unique_ptr<document::Recovery> recovery = std::move(m_startRecovery))
                answerRecovery(m_startRecoveryPath, *recovery);
            offerStrandedJournals();
        });
}

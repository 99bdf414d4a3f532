// TForm1: the main window, built from resources/unit1.ui, with its start-up and lifecycle handlers.
#pragma once

#include "FileIdentity.h"
#include "SaveTarget.h"
#include "ui_unit1.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QTimer;
class QVBoxLayout;
class TForm2;
class DocumentJournal;
class OpenProgress;
class WorkProgress;
class TSynEditMarkupHighlightAll;
namespace document {
struct Recovery;
}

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

    // Documents (unit1Documents.cpp): open, save, drop, close.
    void SpeichernClick(QObject *Sender);
    void SpeichernTimerTimer(QObject *Sender);
    void SynEditKeyDown(QObject *Sender, QKeyEvent *Key);
    void FormDropFiles(QObject *Sender, const QStringList &FileNames);

    // Position display and go-to (unit1Position.cpp).
    void SynEditStatusChange(QObject *Sender, std::uint32_t Changes);
    void ZeileKeyPress(QObject *Sender, QChar &Key);
    void SpalteKeyPress(QObject *Sender, QChar &Key);

    // Quick search (unit1Search.cpp).
    void SuchenChange(QObject *Sender);
    void SuchenKeyPress(QObject *Sender, QChar &Key);
    void GefundenClick(QObject *Sender);
    void SuchenClick(QObject *Sender);
    void SynEditDblClick(QObject *Sender);

    // Search and replace (unit1Replace.cpp).
    void MenuItem2Click(QObject *Sender);
    void xClick(QObject *Sender);
    void LosClick(QObject *Sender);

    // Context menu (unit1Popup.cpp).
    void AusschneidenClick(QObject *Sender);
    void KopierenClick(QObject *Sender);
    void EinfugenClick(QObject *Sender);
    void Text8Click(QObject *Sender);
    void Text9Click(QObject *Sender);
    void Text10Click(QObject *Sender);
    void Text11Click(QObject *Sender);
    void Text12Click(QObject *Sender);
    void Text15Click(QObject *Sender);
    void Text20Click(QObject *Sender);
    void Text25Click(QObject *Sender);
    void Text30Click(QObject *Sender);
    void MenuItem3Click(QObject *Sender);
    void MenuItem4Click(QObject *Sender);
    void MenuItem1Click(QObject *Sender);

public:
    // Opens a file into the editor; false, after its message, when the file was not opened and
    // the open document stayed as it was (unit1Documents.cpp).
    bool LoadFileToMemo(const QString &FileName);
    // Saves the editor's text to FileNameX; false when it was not saved: the save failed (after
    // its message), or the user chose not to overwrite another program's write to the file. With
    // no document open it writes nothing and gives true (unit1Documents.cpp).
    bool SaveMemoToFile();
    // The end of the desktop session: saves as closing does, asking only when `mayAsk`; false
    // when the document is not safe on disk and the session should not end (unit1Documents.cpp).
    bool saveForSessionEnd(bool mayAsk);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The command-line open: loads the file named by the first program argument, if any. It
    // runs first in FormCreate, before the fonts and the start state are applied.
    void openCommandLineFile();

    // Signal connections of each group of handlers, made once by the constructor; each is
    // defined beside its handlers.
    void connectDocumentHandlers();
    void connectPositionHandlers();
    void connectSearchHandlers();
    void connectReplaceHandlers();
    void connectPopupHandlers();
    void connectKeyHandlers();

    // Documents (unit1Documents.cpp).
    void CheckFileNameXX(const QString &FileNameXX);
    std::optional<QString> writeDocument();
    bool hasUnsavedChanges() const;
    bool changedElsewhere() const;
    int askAboutReplacedFolder(const QString &question, const QStringList &answers);
    bool saveBeforeClosing();
    void showSavedTick();
    void beginDocumentWork();
    void endDocumentWork();
    void runDeferredDocumentEvents();
    // The progress of long work on the document (a save, a replace-all, a paste), captioned
    // with FileNameX's name (`withName`, %1 standing for it) or, with no file, `withoutName`.
    // The document counts as busy (drops and a close wait) until it goes.
    std::shared_ptr<WorkProgress> documentWorkProgress(const QString &withName,
                                                       const QString &withoutName);
    void setCaption(const QString &caption);
    // Journal of unsaved edits (unit1Journal.cpp): made before FormCreate runs; the document
    // now holds the text of `path` (empty: the initial text), which may bring back the edits
    // an earlier run left.
    void startJournal();
    void journalOpened(const QString &path, const std::optional<document::FileIdentity> &identity,
                       std::optional<std::uint64_t> checksum = std::nullopt);
    // What an earlier run left for the document at `path`: the question or the message. At the
    // start it waits until the window shows.
    void answerRecovery(const std::string &path, const document::Recovery &recovery);
    // At the start: journals whose files are gone, offered one by one.
    void offerStrandedJournals();
    bool takeFileDrop(QDropEvent *event);

    void ZeileSpalte();
    void SuchenX();
    void SuchenErsetzen();

    QString FileNameX;                             // path the open document is saved to
    TSynEditMarkupHighlightAll *FMarkup = nullptr; // owned by SynEdit's markup manager
    QPointer<TForm2> m_form2;
    QVBoxLayout *m_layout = nullptr;
    bool m_shownBefore = false;

    // Documents: drops and a close that arrive while a document operation waits in a message
    // box run once it has finished.
    int m_documentWork = 0;
    QList<QStringList> m_deferredDrops;
    bool m_deferredClose = false;

    // Where FileNameX's saves go, found when it was opened; set whenever FileNameX is.
    std::unique_ptr<document::SaveTarget> m_saveTarget;
    // FileNameX's file as it was when loaded or last saved here; empty when there was none.
    std::optional<document::FileIdentity> m_fileIdentity;
    std::unique_ptr<DocumentJournal> m_journal;
    std::unique_ptr<document::Recovery> m_startRecovery; // for m_startRecoveryPath
    std::string m_startRecoveryPath;
    bool m_startQuestionsAsked = false;
    // The progress of the last open; its window stays until another window (this one or a
    // message box) shows.
    std::unique_ptr<OpenProgress> m_openProgress;
};

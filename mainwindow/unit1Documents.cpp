// TForm1: opening, saving, dropping and closing documents.
//
// The text goes from the loader's string straight into the editor's store (moved, not copied),
// and a save writes the editor's two buffer segments as they are. Memo1 stays an empty hidden
// box: a copy through it would only cost time and memory for a large file.
#include "unit1.h"

#include "BusyCursor.h"
#include "DocumentJournal.h"
#include "FileIdentity.h"
#include "FileNames.h"
#include "FileTypes.h"
#include "Messages.h"
#include "OpenDocument.h"
#include "OpenProgress.h"
#include "QtKeyMap.h"
#include "ShowMessage.h"
#include "TextSaver.h"
#include "WorkProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <exception>

namespace {

// Local files among the dropped URLs, in the order the platform gives them.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        const QString file = droppedFileName(url);
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const QString noFileText =
    QStringLiteral("Es ist keine Datei geöffnet, in die der Text gespeichert werden könnte.");

QString changedElsewhereText(const QString &path)
{
    return QStringLiteral("Ein anderes Programm oder Fenster hat die Datei geändert, seit sie "
                          "hier geöffnet oder zuletzt gespeichert wurde: ") +
           displayFileName(path);
}

// For a file at the save's name that this window has neither opened nor written: the work an
// earlier session saved to a redirected name, say.
QString notThisWindowsText(const QString &path)
{
    return QStringLiteral("Unter diesem Namen gibt es schon eine Datei, die nicht in diesem "
                          "Fenster geöffnet oder gespeichert wurde (etwa die Arbeit einer "
                          "früheren Sitzung): ") +
           displayFileName(path);
}

QString folderReplacedText(const QString &path)
{
    return QStringLiteral("Der Ordner, aus dem die Datei geöffnet wurde, ist gelöscht oder "
                          "ersetzt worden; unter ihrem Pfad steht jetzt ein anderer Ordner: ") +
           displayFileName(path);
}

} // namespace

void TForm1::connectDocumentHandlers()
{
    connect(Speichern, &ClickLabel::clicked, this, [this] { SpeichernClick(Speichern); });
    connect(SpeichernTimer, &QTimer::timeout, this,
            [this] { SpeichernTimerTimer(SpeichernTimer); });
    connect(SynEdit, &TSynEdit::keyDown, this,
            [this](QKeyEvent *event) { SynEditKeyDown(SynEdit, event); });
    setAcceptDrops(true);
    SynEdit->setPasteProgress([this]() -> syn::Progress {
        const std::shared_ptr<WorkProgress> progress = documentWorkProgress(
            QStringLiteral("In „%1“ wird eingefügt"), QStringLiteral("Es wird eingefügt"));
        return [progress](std::int64_t done, std::int64_t total) { progress->report(done, total); };
    });
}

void TForm1::openCommandLineFile()
{
    const std::optional<QString> argument = commandLineFileName();
    if (!argument)
        return;
    const QString path = *argument;
    if (!document::fileExists(fileNameToBytes(path))) {
        ShowMessage(fromUtf8(document::fileNotFoundPrefix) + displayFileName(path));
        return;
    }
    try {
        if (LoadFileToMemo(path))
            CheckFileNameXX(path);
    } catch (const std::exception &error) {
        ShowMessage(fromUtf8(document::loadErrorPrefix) + QString::fromUtf8(error.what()));
    }
}

bool TForm1::LoadFileToMemo(const QString &FileName)
{
    beginDocumentWork();
    const auto endWork = qScopeGuard([this] { endDocumentWork(); });
    const std::string path = fileNameToBytes(FileName);
    // Found before reading, once: saves go to the folder the file is read from now, whatever a
    // link on the way points to later.
    auto target = std::make_unique<document::SaveTarget>(path);
    if (target->refusedLink()) {
        ShowMessage(fromUtf8(document::openErrorPrefix) +
                    QString::fromUtf8(target->failure()->what()));
        return false;
    }
    // Taken before reading: a write during the load then counts as another program's change.
    const std::optional<document::FileIdentity> identity =
        target->valid() ? target->identity() : document::fileIdentity(path);
    std::optional<synview::BusyCursor> busy(std::in_place);
    m_openProgress =
        std::make_unique<OpenProgress>(this, QFileInfo(displayFileName(FileName)).fileName());
    document::OpenResult opened =
        document::openDocument(path, [this](std::int64_t done, std::int64_t total) {
            m_openProgress->report(done, total);
            if (m_openProgress->cancelled())
                throw document::LoadCancelled();
        });
    bool loaded = false;
    std::optional<std::uint64_t> checksum;
    if (opened.document) {
        // Building the editor's line index of a large text takes a while too.
        m_openProgress->report(1, 1);
        // A click on "Abbrechen" may come with this last report.
        if (m_openProgress->cancelled()) {
            opened.document.reset();
            opened.cancelled = true;
        }
    }
    if (opened.document) {
        try {
            const QString encoding = QString::fromStdString(opened.document->encoding);
            const bool emptyLine = opened.document->lineCount > 0;
            SynEdit->setText(std::move(opened.document->text), emptyLine,
                             std::move(opened.document->lineStarts));
            // Only now that the editor holds the new text may saves go to the new file.
            UTF8->setText(encoding);
            setCaption(displayFileName(FileName));
            FileNameX = FileName;
            m_saveTarget = std::move(target);
            m_fileIdentity = identity;
            // What a killed save of this file left goes now, not only at its next save.
            m_saveTarget->removeStaleTemporaryFiles();
            checksum = opened.document->checksum;
            loaded = true;
        } catch (const std::exception &error) {
            opened.message = std::string(document::unexpectedErrorPrefix) +
                             document::unexpectedFailureText(error);
        }
    }
    busy.reset();
    // A window not yet shown (the open at start) keeps the progress until it shows (or a
    // message does); an open onto the shown window ends it here.
    if (!loaded || isVisible())
        m_openProgress.reset();
    // A cancelled open keeps the document there was, without a word.
    if (!loaded) {
        if (!opened.cancelled)
            ShowMessage(QString::fromStdString(opened.message));
    } else if (!opened.notice.empty()) {
        ShowMessage(QString::fromStdString(opened.notice));
    }
    if (loaded)
        journalOpened(FileName, identity, checksum);
    return loaded;
}

void TForm1::CheckFileNameXX(const QString &FileNameXX)
{
    const std::string current = fileNameToBytes(FileNameX);
    const std::string target = document::CheckFileNameXX(current, fileNameToBytes(FileNameXX));
    if (target == current)
        return;
    FileNameX = fileNameFromBytes(target);
    m_saveTarget = std::make_unique<document::SaveTarget>(*m_saveTarget, target);
    m_saveTarget->removeStaleTemporaryFiles();
    // A file already at that name is not this window's: the first save asks before replacing it.
    m_fileIdentity = std::nullopt;
    setCaption(displayFileName(FileNameX));
}

std::optional<QString> TForm1::writeDocument()
{
    if (FileNameX.isEmpty())
        return std::nullopt;
    const synview::BusyCursor busy;
    // While the progress paints, user input and timers wait (WorkProgress), and a drop or a
    // close waits for the document work to end, so the text written is the text the editor
    // held when the save began.
    const std::shared_ptr<WorkProgress> progress =
        documentWorkProgress(QStringLiteral("„%1“ wird gespeichert"), QString());
    const syn::Document &text = SynEdit->editor().document();
    const syn::SplitView pieces = text.view();
    const std::string path = fileNameToBytes(FileNameX);
    if (const auto failure = document::saveDocument(
            *m_saveTarget, pieces.first, pieces.second, text.fileLineCount() > 0,
            [&progress](std::int64_t done, std::int64_t total) { progress->report(done, total); }))
        return QString::fromStdString(*failure);
    m_fileIdentity = m_saveTarget->identity();
    SynEdit->markTextAsSaved();
    m_journal->saved(path, m_fileIdentity);
    return std::nullopt;
}

bool TForm1::changedElsewhere() const
{
    return !FileNameX.isEmpty() && m_saveTarget->changedSince(m_fileIdentity);
}

// Saves go to the folder the document was found in. Once that is gone while another folder has
// its path (deleted and made again, or replaced), the text goes there only after a yes: -1 when
// that is not the case, else the answer (1 moves the saves to the new folder).
int TForm1::askAboutReplacedFolder(const QString &question, const QStringList &answers)
{
    if (FileNameX.isEmpty() || !m_saveTarget->folderRemoved())
        return -1;
    auto now = std::make_unique<document::SaveTarget>(fileNameToBytes(FileNameX));
    // Nothing there: the save says why it cannot write.
    if (!now->valid())
        return -1;
    const int answer = askQuestion(folderReplacedText(FileNameX) + question, answers);
    if (answer == 1) {
        m_saveTarget = std::move(now);
        m_fileIdentity = m_saveTarget->identity();
    }
    return answer;
}

bool TForm1::SaveMemoToFile()
{
    beginDocumentWork();
    const auto endWork = qScopeGuard([this] { endDocumentWork(); });
    if (askAboutReplacedFolder(
            QStringLiteral("\n\nDen Text dieses Fensters in diesen Ordner "
                           "speichern? Eine Datei dieses Namens dort wird "
                           "dabei ersetzt."),
            {QStringLiteral("Nicht speichern"), QStringLiteral("Dort speichern")}) == 0)
        return false;
    // Overwriting another program's write, or a file this window never had, needs a yes; the
    // default keeps both versions.
    if (changedElsewhere() &&
        askQuestion(m_fileIdentity
                        ? changedElsewhereText(FileNameX) +
                              QStringLiteral("\n\nMit dem Text dieses Fensters überschreiben? Die "
                                             "Änderungen des anderen Programms oder Fensters "
                                             "gehen dabei verloren.")
                        : notThisWindowsText(FileNameX) +
                              QStringLiteral("\n\nMit dem Text dieses Fensters überschreiben? "
                                             "Der bisherige Inhalt der Datei geht dabei verloren."),
                    {QStringLiteral("Nicht speichern"), QStringLiteral("Überschreiben")}) != 1)
        return false;
    const std::optional<QString> failure = writeDocument();
    if (failure)
        ShowMessage(*failure);
    return !failure;
}

bool TForm1::hasUnsavedChanges() const
{
    return SynEdit->editor().document().hasModifiedLines();
}

void TForm1::showSavedTick()
{
    SpeichernOK->show();
    // A save while the tick shows leaves the running interval alone.
    if (!SpeichernTimer->isActive())
        SpeichernTimer->start();
}

void TForm1::SpeichernClick(QObject *)
{
    if (FileNameX.isEmpty())
        return;
    try {
        if (SaveMemoToFile())
            showSavedTick();
    } catch (const std::exception &error) {
        ShowMessage(fromUtf8(document::saveErrorPrefix) + QString::fromUtf8(error.what()));
    }
}

void TForm1::SpeichernTimerTimer(QObject *)
{
    SpeichernOK->hide();
    SpeichernTimer->stop();
}

void TForm1::SynEditKeyDown(QObject *Sender, QKeyEvent *Key)
{
    // Ctrl+S saves, whatever other modifiers are held; the editor still gets the key after. The
    // S is found as the editor finds its keys, by its place on layouts without Latin letters.
    if (synview::toSynKey(*Key) == syn::Key::S && Key->modifiers().testFlag(Qt::ControlModifier))
        SpeichernClick(Sender);
}

void TForm1::FormDropFiles(QObject *, const QStringList &FileNames)
{
    if (FileNames.isEmpty())
        return;
    if (m_documentWork > 0) {
        m_deferredDrops << FileNames;
        return;
    }
    beginDocumentWork();
    const auto endWork = qScopeGuard([this] { endDocumentWork(); });
    try {
        // Typed text with no file to save it to is not discarded without a yes.
        if (FileNameX.isEmpty() && hasUnsavedChanges() &&
            askQuestion(noFileText + QStringLiteral("\n\nDie Änderungen sind noch nicht "
                                                    "gespeichert. Trotzdem die neue Datei öffnen "
                                                    "und die Änderungen verwerfen?"),
                        {QStringLiteral("Nicht öffnen"), QStringLiteral("Öffnen und verwerfen")}) !=
                1)
            return;
        // A failed save keeps the document: opening the dropped file would discard its text.
        if (!SaveMemoToFile())
            return;
        const QString &file = FileNames.first();
        if (!namesLocalFile(file))
            ShowMessage(fromUtf8(document::fileNotFoundPrefix) + displayFileName(file));
        else if (LoadFileToMemo(file))
            CheckFileNameXX(FileNameX);
    } catch (const std::exception &error) {
        ShowMessage(fromUtf8(document::openErrorPrefix) + QString::fromUtf8(error.what()));
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_documentWork > 0) {
        m_deferredClose = true;
        event->ignore();
        return;
    }
    if (!saveBeforeClosing()) {
        event->ignore();
        return;
    }
    // Saved, or given up by the user: no journal of these edits is to be offered again.
    m_journal->closed();
    QWidget::closeEvent(event);
}

bool TForm1::saveBeforeClosing()
{
    beginDocumentWork();
    const auto endWork = qScopeGuard([this] { endDocumentWork(); });
    try {
        if (FileNameX.isEmpty())
            return !hasUnsavedChanges() || askCloseAndDiscard(noFileText);
        const int replaced = askAboutReplacedFolder(
            QStringLiteral("\n\nDen Text dieses Fensters in diesen Ordner speichern und "
                           "schließen? Beim Schließen ohne Speichern geht der Text dieses "
                           "Fensters verloren."),
            {QStringLiteral("Offen lassen"), QStringLiteral("Dort speichern und schließen"),
             QStringLiteral("Ohne Speichern schließen")});
        if (replaced == 0 || replaced == 2)
            return replaced == 2;
        if (changedElsewhere()) {
            const int answer = askQuestion(
                m_fileIdentity
                    ? changedElsewhereText(FileNameX) +
                          QStringLiteral("\n\nMit dem Text dieses Fensters überschreiben und "
                                         "schließen? Beim Schließen ohne Speichern bleibt die "
                                         "Datei so, wie das andere Programm oder Fenster sie "
                                         "geändert hat, und der Text dieses Fensters geht "
                                         "verloren.")
                    : notThisWindowsText(FileNameX) +
                          QStringLiteral("\n\nMit dem Text dieses Fensters überschreiben und "
                                         "schließen? Beim Schließen ohne Speichern bleibt die "
                                         "Datei, wie sie ist, und der Text dieses Fensters geht "
                                         "verloren."),
                {QStringLiteral("Offen lassen"), QStringLiteral("Überschreiben und schließen"),
                 QStringLiteral("Ohne Speichern schließen")});
            if (answer != 1)
                return answer == 2;
        }
        // Whatever the change marks say: after a failed save the text may exist nowhere (its
        // file deleted with its folder), and keeping the window open is the only way to keep it.
        if (const std::optional<QString> failure = writeDocument())
            return askCloseAndDiscard(*failure);
    } catch (const std::exception &error) {
        return askCloseAndDiscard(fromUtf8(document::saveErrorPrefix) +
                                  QString::fromUtf8(error.what()));
    }
    return true;
}

bool TForm1::saveForSessionEnd(bool mayAsk)
{
    // A question of an earlier save is still open: the user has not decided yet.
    if (m_documentWork > 0)
        return false;
    if (mayAsk)
        return saveBeforeClosing();
    beginDocumentWork();
    const auto endWork = qScopeGuard([this] { endDocumentWork(); });
    // Without questions only a save that overwrites nobody else's write is made.
    try {
        if (FileNameX.isEmpty())
            return !hasUnsavedChanges();
        return !changedElsewhere() && !writeDocument();
    } catch (const std::exception &) {
        return false;
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    takeFileDrop(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent *event)
{
    takeFileDrop(event);
}

void TForm1::dropEvent(QDropEvent *event)
{
    if (!takeFileDrop(event))
        return;
    const QStringList files = droppedFiles(event->mimeData());
    // Handled from the event loop, so that the program that started the drag is not kept
    // waiting by a save or a message box.
    QTimer::singleShot(0, this, [this, files] { FormDropFiles(this, files); });
}

bool TForm1::takeFileDrop(QDropEvent *event)
{
    // Always a copy: a move accepted here would let the program the files come from delete them.
    if (!event->possibleActions().testFlag(Qt::CopyAction) ||
        droppedFiles(event->mimeData()).isEmpty())
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void TForm1::beginDocumentWork()
{
    ++m_documentWork;
}

void TForm1::endDocumentWork()
{
    if (--m_documentWork == 0 && (!m_deferredDrops.isEmpty() || m_deferredClose))
        QTimer::singleShot(0, this, [this] { runDeferredDocumentEvents(); });
}

std::shared_ptr<WorkProgress> TForm1::documentWorkProgress(const QString &withName,
                                                           const QString &withoutName)
{
    const QString name =
        FileNameX.isEmpty() ? QString() : QFileInfo(displayFileName(FileNameX)).fileName();
    auto progress = std::make_unique<WorkProgress>(this, SynEdit, name,
                                                   name.isEmpty() ? withoutName : withName);
    beginDocumentWork();
    return std::shared_ptr<WorkProgress>(progress.release(), [this](WorkProgress *done) {
        delete done;
        endDocumentWork();
    });
}

void TForm1::runDeferredDocumentEvents()
{
    if (m_documentWork > 0)
        return;
    const QList<QStringList> drops = std::exchange(m_deferredDrops, {});
    for (const QStringList &files : drops)
        FormDropFiles(this, files);
    if (std::exchange(m_deferredClose, false))
        close();
}

void TForm1::setCaption(const QString &caption)
{
    // "[*]" would otherwise stand for the window's modified mark and vanish from the title.
    setWindowTitle(QString(caption).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

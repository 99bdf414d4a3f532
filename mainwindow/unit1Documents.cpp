// TForm1: opening, saving, dropping and closing documents.
//
// The text goes from the loader's string straight into the editor's store (moved, not copied),
// and a save writes the editor's two buffer segments as they are. Memo1 stays an empty hidden
// box: a copy through it would only cost time and memory for a large file.
#include "unit1.h"

#include "FileTypes.h"
#include "Messages.h"
#include "OpenDocument.h"
#include "ShowMessage.h"
#include "TextSaver.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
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
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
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
}

void TForm1::openCommandLineFile()
{
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return;
    const QString path = arguments.at(1);
    if (!document::fileExists(path.toStdString())) {
        ShowMessage(fromUtf8(document::fileNotFoundPrefix) + path);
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
    document::OpenResult opened = document::openDocument(FileName.toStdString());
    bool loaded = false;
    if (opened.document) {
        try {
            const QString encoding = QString::fromStdString(opened.document->encoding);
            SynEdit->setText(std::move(opened.document->text));
            // Only now that the editor holds the new text may saves go to the new file.
            UTF8->setText(encoding);
            setCaption(FileName);
            FileNameX = FileName;
            loaded = true;
        } catch (const std::exception &error) {
            opened.message = std::string(document::unexpectedErrorPrefix) +
                             document::unexpectedFailureText(error);
        }
    }
    if (!loaded)
        ShowMessage(QString::fromStdString(opened.message));
    else if (!opened.notice.empty())
        ShowMessage(QString::fromStdString(opened.notice));
    return loaded;
}

void TForm1::CheckFileNameXX(const QString &FileNameXX)
{
    const std::string current = FileNameX.toStdString();
    const std::string target = document::CheckFileNameXX(current, FileNameXX.toStdString());
    if (target == current)
        return;
    FileNameX = QString::fromStdString(target);
    setCaption(FileNameX);
}

std::optional<QString> TForm1::writeDocument()
{
    if (FileNameX.isEmpty())
        return std::nullopt;
    // No events are processed from here to the end of the write, so the text written is the
    // text the editor held when the save began.
    const syn::SplitView text = SynEdit->editor().document().view();
    if (const auto failure =
            document::saveDocument(FileNameX.toStdString(), text.first, text.second))
        return QString::fromStdString(*failure);
    SynEdit->markTextAsSaved();
    return std::nullopt;
}

bool TForm1::SaveMemoToFile()
{
    beginDocumentWork();
    const auto endWork = qScopeGuard([this] { endDocumentWork(); });
    const std::optional<QString> failure = writeDocument();
    if (failure)
        ShowMessage(*failure);
    return !failure;
}

bool TForm1::hasUnsavedChanges() const
{
    const syn::Document &text = SynEdit->editor().document();
    for (syn::Line line = 0; line < text.lineCount(); ++line) {
        if (text.changeMark(line) == syn::ChangeMark::Modified)
            return true;
    }
    return false;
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
    // Ctrl+S saves, whatever other modifiers are held; the editor still gets the key after.
    if (Key->key() == Qt::Key_S && Key->modifiers().testFlag(Qt::ControlModifier))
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
        // A failed save keeps the document: opening the dropped file would discard its text.
        if (SaveMemoToFile() && LoadFileToMemo(FileNames.first()))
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
    QWidget::closeEvent(event);
}

bool TForm1::saveBeforeClosing()
{
    beginDocumentWork();
    const auto endWork = qScopeGuard([this] { endDocumentWork(); });
    try {
        if (const std::optional<QString> failure = writeDocument()) {
            // Keeping the window open is the only way not to lose unsaved changes.
            if (hasUnsavedChanges())
                return askCloseAndDiscard(*failure);
            ShowMessage(*failure);
        }
    } catch (const std::exception &error) {
        ShowMessage(fromUtf8(document::saveErrorPrefix) + QString::fromUtf8(error.what()));
    }
    return true;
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

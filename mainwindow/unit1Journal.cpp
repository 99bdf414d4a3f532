// TForm1: the journal of unsaved edits, and the recovery of the edits an earlier run left.
#include "unit1.h"

#include "DocumentJournal.h"
#include "FileNames.h"
#include "Recovery.h"
#include "ShowMessage.h"

#include <QMetaObject>
#include <QScopeGuard>

namespace {

QString shownPath(const std::string &path)
{
    return displayFileName(fileNameFromBytes(path));
}

// "… an der Datei <path> …", or the text shown with no file.
QString whatWasEdited(const std::string &path)
{
    return path.empty() ? QStringLiteral("am Text ohne Datei")
                        : QStringLiteral("an der Datei ") + shownPath(path);
}

QString damageText(const document::Recovery &recovery)
{
    if (!recovery.damaged)
        return {};
    QString text = QStringLiteral("\n\nDas Protokoll der Änderungen ist beschädigt: nur sein "
                                  "Anfang ist lesbar (%1 von %2 Bytes, %3 Einträge) und wird "
                                  "wiederhergestellt; der Rest ist verloren.")
                       .arg(recovery.readableBytes)
                       .arg(recovery.journalBytes)
                       .arg(recovery.edits.size());
    if (!recovery.damagedCopy.empty())
        text +=
            QStringLiteral(" Das beschädigte Protokoll bleibt bis zum nächsten Speichern in: ") +
            shownPath(recovery.damagedCopy);
    return text;
}

} // namespace

void TForm1::startJournal()
{
    m_journal = std::make_unique<DocumentJournal>(
        SynEdit->editor().document(), [this](const std::string &message) {
            // Told on the writer's thread (or at an open); shown on this one, once the event
            // loop runs. Editing and saving go on.
            QMetaObject::invokeMethod(
                this, [message] { ShowMessage(QString::fromStdString(message)); },
                Qt::QueuedConnection);
        });
}

void TForm1::journalOpened(const QString &path,
                           const std::optional<document::FileIdentity> &identity,
                           std::optional<std::uint64_t> checksum)
{
    m_startRecovery.reset();
    const std::string bytes = path.isEmpty() ? std::string() : fileNameToBytes(path);
    document::Recovery recovery = m_journal->opened(bytes, identity, checksum);
    if (recovery.kind == document::Recovery::Kind::Nothing)
        return;
    if (!m_shownBefore) {
        m_startRecovery = std::make_unique<document::Recovery>(std::move(recovery));
        m_startRecoveryPath = bytes;
        return;
    }
    answerRecovery(bytes, recovery);
}

void TForm1::answerRecovery(const std::string &bytes, const document::Recovery &recovery)
{
    // A close asked for meanwhile (a signal) waits until the answer is in.
    beginDocumentWork();
    const auto endWork = qScopeGuard([this] { endDocumentWork(); });
    const bool initialText = bytes.empty();
    const QString crashed = QStringLiteral("Lumevara wurde beendet, bevor die Änderungen ") +
                            whatWasEdited(bytes) + QStringLiteral(" gespeichert waren.");
    if (recovery.kind == document::Recovery::Kind::Offer && recovery.edits.empty()) {
        ShowMessage(crashed + damageText(recovery) +
                    QStringLiteral("\n\nEs konnte nichts wiederhergestellt werden."));
    } else if (recovery.kind == document::Recovery::Kind::Offer) {
        if (askQuestion(crashed + (recovery.damaged ? damageText(recovery) + "\n\n" : " ") +
                            QStringLiteral("Änderungen wiederherstellen?"),
                        {QStringLiteral("Wiederherstellen"), QStringLiteral("Verwerfen")}) == 0)
            m_journal->restore(recovery.edits);
        else
            m_journal->discard();
    } else if (recovery.kind == document::Recovery::Kind::SetAside) {
        QString text =
            crashed + QStringLiteral(" Die Datei wurde seitdem verändert, daher wurde nichts in "
                                     "das Fenster übernommen.");
        if (recovery.failure.empty())
            text += QStringLiteral("\n\nDer Text mit den Änderungen steht in: ") +
                    shownPath(recovery.asidePath);
        else
            text += QStringLiteral("\n\nDer Text mit den Änderungen konnte nicht geschrieben "
                                   "werden (") +
                    QString::fromStdString(recovery.failure) +
                    QStringLiteral("); das Protokoll der Änderungen bleibt in: ") +
                    shownPath(recovery.journalPath);
        ShowMessage(text + damageText(recovery));
    } else if (recovery.kind == document::Recovery::Kind::Unverified) {
        const QString text =
            crashed +
            (initialText ? QStringLiteral(" Der Text ohne Datei ist seitdem ein anderer")
                         : QStringLiteral(" Die Datei wurde seitdem verändert")) +
            QStringLiteral(", und der Text, auf dem die Änderungen gemacht wurden, ist nicht "
                           "mehr vorhanden. Die Änderungen lassen sich daher nicht sicher "
                           "wiederherstellen; es wurde nichts wiederhergestellt.\n\nDas "
                           "Protokoll der Änderungen liegt in: ") +
            shownPath(recovery.journalPath) +
            QStringLiteral("\n\nProtokoll behalten? (Es wird beim nächsten Öffnen der Datei "
                           "wieder geprüft.)");
        if (askQuestion(text, {QStringLiteral("Behalten"), QStringLiteral("Verwerfen")}) == 1)
            document::removeJournalFiles(recovery.journalPath);
    }
}

void TForm1::offerStrandedJournals()
{
    beginDocumentWork();
    const auto endWork = qScopeGuard([this] { endDocumentWork(); });
    for (const document::StrandedJournal &stranded : m_journal->strandedJournals()) {
        const int answer = askQuestion(
            QStringLiteral("Lumevara wurde beendet, bevor die Änderungen an der Datei ") +
                shownPath(stranded.file) +
                QStringLiteral(" gespeichert waren. Die Datei gibt es nicht mehr (gelöscht oder "
                               "verschoben).\n\nDie Datei mit den Änderungen neu anlegen? "
                               "\"Behalten\" fragt beim nächsten Start wieder."),
            {QStringLiteral("Behalten"), QStringLiteral("&Neu anlegen"),
             QStringLiteral("Verwerfen")});
        if (answer == 2) {
            document::removeJournalFiles(stranded.path);
        } else if (answer == 1) {
            const std::string failure = document::restoreStrandedJournal(stranded);
            ShowMessage(failure.empty()
                            ? QStringLiteral("Die Datei ") + shownPath(stranded.file) +
                                  QStringLiteral(" wurde mit den Änderungen neu angelegt.")
                            : QStringLiteral("Die Datei ") + shownPath(stranded.file) +
                                  QStringLiteral(" konnte nicht neu angelegt werden: ") +
                                  QString::fromStdString(failure) +
                                  QStringLiteral("\n\nDas Protokoll der Änderungen bleibt "
                                                 "erhalten in: ") +
                                  shownPath(stranded.path));
        }
    }
}

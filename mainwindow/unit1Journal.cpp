// TForm1: the journal of unsaved edits, and the recovery of the edits an earlier run left.
#include "unit1.h"

#include "DocumentJournal.h"
#include "FileNames.h"
#include "ShowMessage.h"

#include <QMetaObject>

void TForm1::startJournal()
{
    m_journal = std::make_unique<DocumentJournal>(
        SynEdit->editor().document(), [this](const std::string &message) {
            // Told on the writer's thread; shown once, on this one. Editing and saving go on.
            QMetaObject::invokeMethod(
                this, [message] { ShowMessage(QString::fromStdString(message)); },
                Qt::QueuedConnection);
        });
}

void TForm1::journalOpened(const QString &path,
                           const std::optional<document::FileIdentity> &identity,
                           std::optional<std::uint64_t> checksum)
{
    const bool initialText = path.isEmpty();
    const document::Recovery recovery =
        m_journal->opened(initialText ? std::string() : fileNameToBytes(path), identity, checksum);
    if (recovery.kind == document::Recovery::Kind::Offer) {
        const QString question =
            initialText ? QStringLiteral("Lumevara wurde beendet, bevor die Änderungen am Text "
                                         "ohne Datei gespeichert waren. Änderungen "
                                         "wiederherstellen?")
                        : QStringLiteral("Lumevara wurde beendet, bevor die Änderungen an dieser "
                                         "Datei gespeichert waren. Änderungen wiederherstellen?");
        if (askQuestion(question,
                        {QStringLiteral("Wiederherstellen"), QStringLiteral("Verwerfen")}) == 0)
            m_journal->restore(recovery.edits);
        else
            m_journal->discard();
    } else if (recovery.kind == document::Recovery::Kind::SetAside) {
        const QString what =
            initialText ? QStringLiteral("der Text ohne Datei") : QStringLiteral("die Datei");
        QString text = QStringLiteral("Lumevara wurde beendet, bevor Änderungen gespeichert "
                                      "waren; ") +
                       what +
                       QStringLiteral(" wurde seitdem verändert, daher wurde nichts "
                                      "wiederhergestellt.\n\n");
        if (recovery.failure.empty())
            text += QStringLiteral("Der Text mit den Änderungen steht in: ") +
                    displayFileName(fileNameFromBytes(recovery.asidePath));
        else
            text += QStringLiteral("Der Text mit den Änderungen konnte nicht geschrieben "
                                   "werden: ") +
                    QString::fromStdString(recovery.failure);
        ShowMessage(text);
    }
}

// The journal of the open document's unsaved edits, and the journal an earlier run left for a
// document being opened.
#pragma once

#include "Document.h"
#include "FileIdentity.h"
#include "JournalReplaceAll.h"
#include "JournalWriter.h"
#include "Recovery.h"

#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DocumentJournal : public syn::Document::EditObserver
{
public:
    // Journals the edits of `document` from now on; `onFailure` is told, on the writer's
    // thread, the first time a journal cannot be written.
    DocumentJournal(syn::Document &document, document::JournalWriter::FailureHandler onFailure);
    ~DocumentJournal() override;
    DocumentJournal(const DocumentJournal &) = delete;
    DocumentJournal &operator=(const DocumentJournal &) = delete;

    // The document now holds the text of the file at `path` (bytes; empty: the initial text
    // shown with no document open), whose identity when loaded was `identity`. The journal of
    // the document before it is deleted (it was saved, or the user gave it up); what an earlier
    // run left for this one comes back, and the next edits go to its journal.
    // Each instance claims a journal of its own (another instance may have the same file open):
    // only journals no live instance holds come back, the newest first; older ones stay for
    // the next open. An offered journal becomes this instance's, and a restore goes on in it.
    // `checksum`, when known, is that of the file's bytes as loaded; otherwise the file is read
    // again for it.
    document::Recovery opened(const std::string &path,
                              const std::optional<document::FileIdentity> &identity,
                              std::optional<std::uint64_t> checksum = std::nullopt);
    // Journals left by earlier runs whose files are gone (none when the state folder is not
    // to be trusted), claimed while the result lives. What killed runs left besides journals
    // goes first.
    std::vector<document::StrandedJournal> strandedJournals();
    // Replays edits that opened() offered, as one undo step.
    void restore(const std::vector<document::JournalEdit> &edits);
    // The edits so far are saved to `path` (identity after the save) or given up.
    void saved(const std::string &path, const std::optional<document::FileIdentity> &identity);
    void discard();
    // The window closes: nothing is journaled any more.
    void closed();

    void replaced(syn::Pos pos, syn::Pos removed, std::string_view inserted) override;
    // The undo or redo of the last replace-all is journaled as ranges, anything else as a
    // replace.
    void replacedInPieces(syn::Pos pos, syn::SplitView removed, syn::SplitView inserted) override;
    void replacedEach(std::span<const syn::TextRange> ranges, std::string_view bytes) override;
    // A large edit is not copied here: the writer's thread copies it from the text buffers
    // while the editor goes on, and the next change waits until it has (or copies what it has
    // not begun itself).
    void replacedInPlace(syn::Pos pos, syn::Pos removed, syn::SplitView inserted) override;
    void beforeChange() override;

private:
    // Whether the state folder may be used; says once (until it may again) why not.
    bool folderTrusted();
    void removeDamagedCopies();
    // Claims a journal for the key, unless the one held is the key's already.
    void useJournalOf(const std::string &key);
    void replace(syn::Pos pos, syn::Pos removed, std::string_view bytes, std::string_view more);
    // Begins the journal of the document's base (`newDocument`: a failure is told again).
    void beginJournal(bool newDocument);
    // Whether the edit just made is to be journaled: not while the journal is off after a
    // failure. At an edit after a pause the journal starts again, with the whole text as it is
    // now in place of the base's: the edits since the failure are in it, this one too.
    bool journaling();

    syn::Document &m_document;
    document::JournalWriter::FailureHandler m_tell;
    bool m_toldUntrusted = false;
    std::vector<std::string> m_damagedCopies; // kept until the user has saved
    document::JournalWriter m_writer;
    std::string m_key;            // of the journal held
    document::JournalBase m_base; // of the journal held
    bool m_checksumOfFile = false;
    syn::Pos m_baseLength = 0; // of the base's text in the editor
    std::chrono::steady_clock::time_point m_retryAt;
    std::string m_journalPath;
    std::shared_ptr<document::JournalLock> m_lock; // the writer keeps it until it lets go too
    document::JournalReplaceAll m_replaceAll;
    QTimer m_publish;          // hands typed keys to the writer a moment after the first
    bool m_publishing = false; // m_publish runs (asking the timer costs more than a key)
};

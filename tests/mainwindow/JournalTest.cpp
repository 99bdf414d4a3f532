// The journal of unsaved edits through the real window: edits typed before a crash (the window
// destroyed without closing) come back on the next open, or are set aside when the file
// changed; saving and closing remove the journal; a journal that cannot be written says so once.
#include "Journal.h"
#include "DocumentJournal.h"
#include "MainWindowFixture.h"
#include "Recovery.h"
#include "ShowMessage.h"
#include "TSynEdit.h"
#include "TempFolder.h"

#include <QTest>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

QString restoreQuestion(const fs::path &file)
{
    return QStringLiteral("Lumevara wurde beendet, bevor die Änderungen an der Datei ") +
           QString::fromStdString(file.string()) +
           QStringLiteral(" gespeichert waren. Änderungen wiederherstellen?");
}

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// The journals in the state folder (lock files of live instances and base copies aside; with
// `all`, base copies too).
std::vector<fs::path> journals(bool all = false)
{
    std::vector<fs::path> found;
    for (const auto &entry : fs::directory_iterator(document::journalFolder()))
        if (entry.path().extension() != ".lock" && (all || entry.path().extension() != ".base"))
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Lets the window and the journal's thread work until `done` holds (at most ten seconds).
// Answers with the check that held: a second look could fall in the middle of a rename.
bool waitFor(const std::function<bool()> &done)
{
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        QApplication::processEvents();
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

class JournalTest : public RecordedBoxesTest
{
protected:
    void open(const fs::path &file)
    {
        form->FormDropFiles(form.get(), {QString::fromStdString(file.string())});
    }

    // Types as the user does, into the editor with the focus.
    void type(const QString &keys)
    {
        activate();
        form->SynEdit->setFocus();
        QTest::keyClicks(form->SynEdit, keys);
    }

    // The program ends without closing its window (a kill, a crash): the journal's thread
    // finishes what was queued, as it has within a second of the last edit in a real run.
    void crashAndStartAgain()
    {
        form.reset();
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    static fs::path journalOf(const fs::path &file)
    {
        return fs::path(document::journalFolder()) / document::journalFileName(file.string());
    }

    TempFolder folder;
};

TEST_F(JournalTest, EditsBeforeACrashAreRestoredAsOneUndoStep)
{
    const fs::path file = folder.write("seite.html", "<p>alt</p>\nzwei\n");
    open(file);
    type("Neu ");
    QTest::keyClick(form->SynEdit, Qt::Key_Z, Qt::ControlModifier);
    type("Hallo");
    QTest::keyClick(form->SynEdit, Qt::Key_Return);
    QTest::keyClick(form->SynEdit, Qt::Key_End);
    type("!");
    const std::string typed = editorText();
    ASSERT_NE(typed, "<p>alt</p>\nzwei");
    ASSERT_TRUE(waitFor([&] { return fs::exists(journalOf(file)); }));

    crashAndStartAgain();
    open(file);
    ASSERT_EQ(questions, QStringList{restoreQuestion(file)});
    EXPECT_EQ(questionAnswers.front(),
              (QStringList{QStringLiteral("Wiederherstellen"), QStringLiteral("Verwerfen")}));
    EXPECT_EQ(editorText(), typed);
    EXPECT_EQ(form->SynEdit->editor().document().changeMark(0), syn::ChangeMark::Modified);
    EXPECT_EQ(readAll(file), "<p>alt</p>\nzwei\n") << "restoring writes nothing to the file";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // One undo takes the restored edits back; the journal follows (a crash now restores nothing).
    QTest::keyClick(form->SynEdit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editorText(), "<p>alt</p>\nzwei");
    QTest::keyClick(form->SynEdit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    crashAndStartAgain();
    questions.clear();
    open(file);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(editorText(), typed) << "the redo is journaled too";
}

TEST_F(JournalTest, TheUndoAndRedoOfAReplaceAllAreJournaledAsItsRanges)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "<div>" + std::string(300, 'x') + "\n";
    const fs::path file = folder.write("seite.html", text);
    open(file);
    ASSERT_EQ(form->SynEdit->searchReplace(QStringLiteral("div"), QStringLiteral("span"),
                                           syn::ssoReplaceAll),
              2000);
    QTest::keyClick(form->SynEdit, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form->SynEdit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(form->SynEdit, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(editorText(), text.substr(0, text.size() - 1));
    QTest::keyClick(form->SynEdit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    type("!");
    const std::string edited = editorText();
    ASSERT_NE(edited.find('!'), std::string::npos);
    ASSERT_EQ(edited.find("<div>"), std::string::npos);

    crashAndStartAgain();
    // Ranges and the bytes they held: the swaps are not copied.
    EXPECT_LT(fs::file_size(journalOf(file)), text.size() / 2);
    open(file);
    ASSERT_EQ(questions, QStringList{restoreQuestion(file)});
    EXPECT_EQ(editorText(), edited);
}

TEST_F(JournalTest, DiscardSaveAndCloseRemoveTheJournal)
{
    const fs::path file = folder.write("notiz.txt", "eins\n");
    open(file);
    type("A");
    crashAndStartAgain();
    answer = 1; // Verwerfen
    open(file);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(editorText(), "eins");
    EXPECT_TRUE(waitFor([&] { return !fs::exists(journalOf(file)); }));

    type("B");
    EXPECT_TRUE(waitFor([&] { return fs::exists(journalOf(file)); }));
    ASSERT_TRUE(form->SaveMemoToFile());
    EXPECT_TRUE(waitFor([&] { return !fs::exists(journalOf(file)); })) << "a save removes it";
    type("C");
    EXPECT_TRUE(waitFor([&] { return fs::exists(journalOf(file)); }));
    form->close();
    EXPECT_TRUE(waitFor([&] { return !fs::exists(journalOf(file)); })) << "closing removes it";
    EXPECT_EQ(readAll(file), "BCeins\r\n");

    crashAndStartAgain();
    questions.clear();
    open(file);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(journals(true).empty());
}

// The file changed after the crash: the edits are rebuilt on the copy of the text they were made
// on, kept beside the journal, into a file of their own. Without that copy nothing is rebuilt
// (never on the new text); the user hears why and decides whether the journal stays.
TEST_F(JournalTest, AChangedFileIsRebuiltOnlyOnTheTextTheEditsWereMadeOn)
{
    const fs::path file = folder / "notiz.txt";
    const auto editAndCrash = [&] {
        crashAndStartAgain(); // a window without the file
        folder.write("notiz.txt", "eins\n");
        open(file);
        type("Neu");
        ASSERT_TRUE(waitFor([&] {
            return fs::exists(journalOf(file)) &&
                   fs::exists(document::journalBaseCopyPath(journalOf(file).string()));
        }));
        crashAndStartAgain();
        folder.write("notiz.txt", "anderes Programm\n");
        messages.clear();
        questions.clear();
    };

    editAndCrash();
    open(file);
    EXPECT_EQ(editorText(), "anderes Programm");
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QString::fromStdString(file.string())));
    const QString prefix = QStringLiteral("Der Text mit den Änderungen steht in: ");
    const qsizetype at = messages.front().indexOf(prefix);
    ASSERT_GE(at, 0) << messages.front().toStdString();
    const fs::path aside =
        messages.front().mid(at + prefix.size()).section('\n', 0, 0).toStdString();
    EXPECT_EQ(aside.parent_path(), fs::path(document::journalFolder()));
    EXPECT_EQ(readAll(aside), "Neueins\r\n");
    EXPECT_FALSE(fs::exists(journalOf(file)));
    fs::remove(aside);

    for (const int keep : {0, 1}) {
        editAndCrash();
        fs::remove(document::journalBaseCopyPath(journalOf(file).string()));
        const std::string journal = readAll(journalOf(file));
        answer = keep; // Behalten, then Verwerfen
        open(file);
        EXPECT_EQ(editorText(), "anderes Programm");
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions.front().contains(QString::fromStdString(file.string())));
        EXPECT_TRUE(questions.front().contains(QStringLiteral("nichts wiederhergestellt")));
        EXPECT_EQ(questionAnswers.back(),
                  (QStringList{QStringLiteral("Behalten"), QStringLiteral("Verwerfen")}));
        EXPECT_EQ(readAll(file), "anderes Programm\n");
        if (keep == 0)
            EXPECT_EQ(readAll(journalOf(file)), journal) << "kept as it was";
        else
            EXPECT_FALSE(fs::exists(journalOf(file)));
        for (const auto &entry : fs::directory_iterator(document::journalFolder()))
            EXPECT_NE(entry.path().extension(), ".txt") << "no text rebuilt on the new file";
        if (keep == 0)
            document::removeJournalFiles(journalOf(file).string());
    }
}

TEST_F(JournalTest, TheInitialTextIsOfferedOnTheNextStartWithoutAFile)
{
    const std::string initial = editorText();
    type("Entwurf ");
    const std::string typed = editorText();
    crashAndStartAgain();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.front(),
              QStringLiteral("Lumevara wurde beendet, bevor die Änderungen am Text ohne Datei "
                             "gespeichert waren. Änderungen wiederherstellen?"));
    EXPECT_EQ(editorText(), typed);
    EXPECT_NE(typed, initial);

    // Opening a file after giving up the text leaves no journal of it behind.
    answer = 1;
    const fs::path file = folder.write("a.txt", "a\n");
    open(file);
    EXPECT_EQ(editorText(), "a");
    crashAndStartAgain();
    EXPECT_EQ(questions.size(), 2) << "asked once more (open and discard), not at this start";
    EXPECT_EQ(editorText(), initial);
}

// Two instances on one file (here two journals of documents in one process, as two windows
// would have): each keeps a journal of its own; only the one of an instance that is gone comes
// back, and it becomes the new instance's.
TEST_F(JournalTest, InstancesOnOneFileKeepJournalsOfTheirOwn)
{
    const fs::path file = folder.write("geteilt.txt", "eins\n");
    const auto identity = document::fileIdentity(file.string());
    struct Instance
    {
        syn::Document document;
        DocumentJournal journal{document, nullptr};
    };
    auto startOn = [&](const char *typed) {
        auto instance = std::make_unique<Instance>();
        instance->document.setText("eins\n");
        const auto recovery = instance->journal.opened(file.string(), identity);
        EXPECT_EQ(recovery.kind, document::Recovery::Kind::Nothing);
        instance->document.replaceRange(0, 0, typed);
        return instance;
    };
    auto first = startOn("A");
    auto second = startOn("B");
    auto editsIn = [](const fs::path &journal) {
        const auto contents = document::readJournal(readAll(journal));
        return contents ? contents->edits.size() == 1 ? contents->edits.front().bytes : "?" : "";
    };
    auto journalsHold = [&](std::vector<std::string> expected) {
        return waitFor([&] {
            std::vector<std::string> held;
            for (const fs::path &journal : journals())
                if (!journal.filename().string().starts_with("ohne-datei"))
                    held.push_back(editsIn(journal));
            std::sort(held.begin(), held.end());
            std::sort(expected.begin(), expected.end());
            return held == expected;
        });
    };
    ASSERT_TRUE(journalsHold({"A", "B"}));

    // The second instance is killed: a third one is offered its edits, never the first's.
    second.reset();
    auto third = std::make_unique<Instance>();
    third->document.setText("eins\n");
    const auto recovery = third->journal.opened(file.string(), identity);
    ASSERT_EQ(recovery.kind, document::Recovery::Kind::Offer);
    third->journal.restore(recovery.edits);
    EXPECT_EQ(third->document.text(), "Beins\n");
    third->document.replaceRange(1, 1, "C");
    // Typed on at the end of the restored "B": one record.
    ASSERT_TRUE(journalsHold({"A", "BC"})) << "the third goes on in the journal it restored";

    // A save of the first removes its own journal only.
    first->journal.saved(file.string(), identity);
    ASSERT_TRUE(journalsHold({"BC"}));
    third.reset();
    auto fourth = std::make_unique<Instance>();
    fourth->document.setText("eins\n");
    const auto last = fourth->journal.opened(file.string(), identity);
    ASSERT_EQ(last.kind, document::Recovery::Kind::Offer);
    fourth->journal.restore(last.edits);
    EXPECT_EQ(fourth->document.text(), "BCeins\n");
}

// The same through two windows: the second window on a file the first has open asks nothing;
// each window's edits come back on their own after each crash.
TEST_F(JournalTest, ASecondWindowOnTheSameFileNeitherAsksNorTakesTheFirstsEdits)
{
    const fs::path file = folder.write("geteilt.txt", "eins\n");
    open(file);
    type("A");
    auto other = std::make_unique<TForm1>();
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    other->FormDropFiles(other.get(), {QString::fromStdString(file.string())});
    EXPECT_TRUE(questions.isEmpty()) << "the first window's edits are not offered while it runs";
    other->TimerFocus->stop();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
    other->SynEdit->setFocus();
    QTest::keyClicks(other->SynEdit, "B");
    ASSERT_EQ(other->SynEdit->editor().document().text(), "Beins");
    ASSERT_TRUE(waitFor([&] { return journals().size() == 2; }));

    other.reset(); // a crash of the second window's program
    auto third = std::make_unique<TForm1>();
    third->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(third.get()));
    third->FormDropFiles(third.get(), {QString::fromStdString(file.string())});
    ASSERT_EQ(questions, QStringList{restoreQuestion(file)});
    EXPECT_EQ(third->SynEdit->editor().document().text(), "Beins");
    third.reset();

    crashAndStartAgain();
    questions.clear();
    answer = 1; // Verwerfen
    open(file);
    ASSERT_EQ(questions.size(), 1) << "the newest first";
    EXPECT_EQ(editorText(), "eins");
    answer = 0;
    crashAndStartAgain();
    questions.clear();
    open(file);
    ASSERT_EQ(questions.size(), 1) << "the older one once the newest is dealt with";
    EXPECT_EQ(editorText(), "Aeins");
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenStopsNeitherEditingNorSaving)
{
    const fs::path blocked = folder.write("state", "a file where the state folder should be");
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(blocked.string()));
    const fs::path file = folder.write("notiz.txt", "eins\n");
    open(file);
    type("ab");
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(messages.front().startsWith(
        QStringLiteral("Die nicht gespeicherten Änderungen können nicht zur Wiederherstellung")))
        << messages.front().toStdString();
    type("cd");
    EXPECT_EQ(editorText(), "abcdeins");
    ASSERT_TRUE(form->SaveMemoToFile());
    EXPECT_EQ(readAll(file), "abcdeins\r\n");
    type("e");
    for (int i = 0; i < 30; ++i) { // the writer has every chance to report again
        QApplication::processEvents();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(messages.size(), 1);
}

// The undo of a replace-all over a text of more than 64 MiB: its swap is journaled as the ranges
// and the bytes they held, so a crash after it still restores every edit.
TEST(DocumentJournalTest, TheUndoOfAReplaceAllOverAHugeTextKeepsTheJournal)
{
    TempFolder folder;
    const auto big = (std::size_t(64) << 20) + 10;
    std::string text(big, 'x');
    text.replace(0, 3, "div");
    text.replace(big - 3, 3, "div");
    const fs::path file = folder.write("gross.txt", text);
    const auto failed = [](const std::string &message) { ADD_FAILURE() << message; };
    std::string edited;
    {
        syn::Document doc;
        doc.setText(text);
        DocumentJournal journal(doc, failed);
        journal.opened(file.string(), document::fileIdentity(file.string()));
        const syn::TextRange ends[] = {{0, 3}, {syn::Pos(big) - 3, syn::Pos(big)}};
        doc.replaceRanges(ends, "span");
        doc.undo();
        doc.redo();
        doc.undo();
        doc.insert(1, "!");
        edited = doc.text();
    } // a crash: what was queued is written, and the journal stays
    ASSERT_EQ(edited, "d!iv" + text.substr(3));
    EXPECT_LT(fs::file_size(fs::path(document::journalFolder()) /
                            document::journalFileName(file.string())),
              4096u)
        << "ranges, not copies";

    syn::Document doc;
    doc.setText(text);
    DocumentJournal journal(doc, failed);
    const document::Recovery recovery =
        journal.opened(file.string(), document::fileIdentity(file.string()));
    ASSERT_EQ(recovery.kind, document::Recovery::Kind::Offer);
    journal.restore(recovery.edits);
    EXPECT_TRUE(doc.text() == edited);
}

} // namespace

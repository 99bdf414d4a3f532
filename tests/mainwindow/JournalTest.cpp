// The journal of unsaved edits through the real window: edits typed before a crash (the window
// destroyed without closing) come back on the next open, or are set aside when the file
// changed; saving and closing remove the journal; a journal that cannot be written says so once.
#include "Journal.h"
#include "MainWindowFixture.h"
#include "ShowMessage.h"
#include "TSynEdit.h"
#include "TempFolder.h"

#include <QTest>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

const QString restoreQuestion =
    QStringLiteral("Lumevara wurde beendet, bevor die Änderungen an dieser Datei gespeichert "
                   "waren. Änderungen wiederherstellen?");

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Lets the window and the journal's thread work until `done` holds (at most ten seconds).
bool waitFor(const std::function<bool()> &done)
{
    for (int i = 0; i < 1000 && !done(); ++i) {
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
    ASSERT_EQ(questions, QStringList{restoreQuestion});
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
    EXPECT_TRUE(fs::is_empty(document::journalFolder()));
}

TEST_F(JournalTest, AChangedFileRestoresNothingAndSetsTheEditsAside)
{
    const fs::path file = folder.write("notiz.txt", "eins\n");
    open(file);
    type("Neu");
    crashAndStartAgain();
    folder.write("notiz.txt", "anderes Programm\n");
    open(file);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(editorText(), "anderes Programm");
    ASSERT_EQ(messages.size(), 1);
    const QString prefix = QStringLiteral("Der Text mit den Änderungen steht in: ");
    const qsizetype at = messages.front().indexOf(prefix);
    ASSERT_GE(at, 0) << messages.front().toStdString();
    const fs::path aside = messages.front().mid(at + prefix.size()).toStdString();
    EXPECT_EQ(aside.parent_path(), fs::path(document::journalFolder()));
    EXPECT_EQ(readAll(aside), "Neuanderes Programm\r\n");
    EXPECT_EQ(readAll(file), "anderes Programm\n");
    EXPECT_FALSE(fs::exists(journalOf(file)));
    int setAside = 0;
    for (const auto &entry : fs::directory_iterator(document::journalFolder()))
        setAside += entry.path().extension() == ".journal-alt";
    EXPECT_EQ(setAside, 1) << "the journal is kept aside";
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

} // namespace

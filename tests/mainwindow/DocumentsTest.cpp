// Opening, saving, dropping and closing documents in the main window, on real files.
#include "MainWindowFixture.h"
#include "ModalBox.h"
#include "ShowMessage.h"
#include "TSynEdit.h"
#include "TempFolder.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <utility>

namespace {

QString q(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// What a save writes for an editor text: CR LF after every line, nothing for an empty text.
std::string savedBytes(const std::string &text)
{
    if (text.empty())
        return {};
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out + "\r\n";
}

class DocumentsTest : public RecordedBoxesTest
{
protected:
    void SetUp() override
    {
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        RecordedBoxesTest::SetUp();
    }

    bool tickShown() const { return form->SpeichernOK->isVisibleTo(form.get()); }

    // Opens a file the way a successful drop does.
    fs::path openFile(const std::string &name, std::string_view bytes)
    {
        const fs::path file = folder.write(name, bytes);
        form->FormDropFiles(form.get(), {q(file)});
        return file;
    }

    void drop(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        dropUrls(urls);
    }

    void dropUrls(const QList<QUrl> &urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropEvent(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropEvent);
        ASSERT_TRUE(dropEvent.isAccepted());
        QApplication::processEvents();
    }

    void pressCtrlS(Qt::KeyboardModifiers extra = {})
    {
        QTest::keyClick(form->SynEdit, Qt::Key_S, Qt::ControlModifier | extra);
    }

    TempFolder folder;
};

struct OpenCase
{
    const char *name;
    std::string bytes;
    std::string text; // what the editor holds
    const char *label;
};

class OpenTable : public DocumentsTest, public ::testing::WithParamInterface<OpenCase>
{
};

// Each file opens with its encoding shown, and a save writes it back as UTF-8 with CR LF.
TEST_P(OpenTable, ShowsTextAndEncodingAndSavesUtf8WithCrLf)
{
    const OpenCase &c = GetParam();
    const fs::path file = openFile("doc.txt", c.bytes);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(editorText(), c.text);
    EXPECT_EQ(form->UTF8->text(), c.label);
    EXPECT_EQ(form->windowTitle(), q(file));

    form->SpeichernClick(form->Speichern);
    EXPECT_EQ(TempFolder::read(file), savedBytes(c.text));
    EXPECT_TRUE(tickShown());
}

std::string asciiThen(std::string_view tail)
{
    return std::string(1024, 'a') + std::string(tail);
}

// 1023 ASCII bytes, then a two-byte character that the 1024-byte sample cuts in half.
const std::string cutCharacter = std::string(1023, 'a') + "\xC3\xBC" + "z";

INSTANTIATE_TEST_SUITE_P(
    Files, OpenTable,
    ::testing::Values(
        OpenCase{"Utf8",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e\r\nzwei",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e\nzwei",
                 "UTF-8"},
        OpenCase{"Utf8WithMark", "\xEF\xBB\xBFHallo\r\n", "Hallo", "UTF-8"},
        OpenCase{"Utf16LeWithMark", std::string("\xFF\xFEH\0\xE4\0\r\0\n\0x\0", 12), "H\xC3\xA4\nx",
                 "UTF-16LE"},
        OpenCase{"Utf16BeWithMark", std::string("\xFE\xFF\0H\x20\xAC\0\r\0y", 10),
                 "H\xE2\x82\xAC\ny", "UTF-16BE"},
        OpenCase{"Windows1252",
                 "Gr\xFC\xDF"
                 "e",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e",
                 "ANSI"},
        OpenCase{"AsciiSampleThenWindows1252Kept", asciiThen("\xFC\xDF"), asciiThen("\xFC\xDF"),
                 "UTF-8"},
        OpenCase{"SampleCutsACharacter", cutCharacter, cutCharacter, "UTF-8"},
        OpenCase{"NulAndInvalidUtf8Kept", asciiThen(std::string("\0\xFF\xC3(\r\nz", 7)),
                 asciiThen(std::string("\0\xFF\xC3(\nz", 6)), "UTF-8"},
        OpenCase{"LoneCr", "a\rb\r", "a\nb", "UTF-8"}, OpenCase{"LoneLf", "a\nb", "a\nb", "UTF-8"},
        OpenCase{"CrLfAtEndGivesNoEmptyLine", "a\r\nb\r\n", "a\nb", "UTF-8"},
        OpenCase{"EmptyLastLine", "a\r\n\r\n", "a\n", "UTF-8"}, OpenCase{"Empty", "", "", "UTF-8"}),
    [](const auto &info) { return std::string(info.param.name); });

// A save writes to the opened file for the 29 text types and beside it for every other name.
TEST_F(DocumentsTest, UnlistedTypesAreSavedToTheSuffixedName)
{
    const struct
    {
        const char *name;
        bool redirected;
    } cases[] = {{"Notiz.TXT", false}, {"index.html", false}, {"Bild.png", true},
                 {".htaccess", true},  {"LIESMICH", true},    {"archiv.tar.gz", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = openFile(c.name, "alt\n");
        form->SynEdit->editor().typeText("neu");
        form->SpeichernClick(form->Speichern);
        const fs::path target = c.redirected ? fs::path(file.string() + " - - - -.test ") : file;
        EXPECT_EQ(form->windowTitle(), q(target));
        EXPECT_EQ(TempFolder::read(target), "neualt\r\n");
        if (c.redirected) {
            EXPECT_EQ(TempFolder::read(file), "alt\n");
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(DocumentsTest, CaptionShowsThePathAsItIs)
{
    const fs::path file = openFile("Notiz [*].txt", "x");
    EXPECT_EQ(form->windowHandle()->title(), q(file));
}

// A failed open shows its message and leaves text, label, caption and save target alone.
TEST_F(DocumentsTest, FailedOpenKeepsTheOpenDocument)
{
    const fs::path unreadable = folder.write("geheim.txt", "x");
    fs::permissions(unreadable, fs::perms::none);
    const struct
    {
        QString path;
        QString message;
        bool dropPrivileges;
    } cases[] = {
        {q(folder.path() / "fehlt.txt"), "Datei nicht gefunden: " + q(folder.path() / "fehlt.txt"),
         false},
        {q(folder.path()), "Datei nicht gefunden: " + q(folder.path()), false},
        {q(unreadable),
         "Fehler beim Öffnen der Datei: Die Datei „" + q(unreadable) +
             "“ kann nicht geöffnet werden (Keine Berechtigung).",
         true},
        // Exists and opens, but cannot be read from its start.
        {"/proc/self/mem",
         "Unerwarteter Fehler: Die Datei „/proc/self/mem“ kann nicht gelesen werden "
         "(Ein-/Ausgabefehler).",
         false},
    };
    const fs::path file = openFile("Bild.png", "1252 \xE4\r\n");
    ASSERT_EQ(form->UTF8->text(), "ANSI");
    form->SynEdit->editor().typeText("x");
    const std::string text = editorText();
    const QString caption = form->windowTitle();

    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        messages.clear();
        // Root reads any file; the open runs with the rights of nobody.
        const bool switched = c.dropPrivileges && geteuid() == 0 && seteuid(65534) == 0;
        const bool loaded = form->LoadFileToMemo(c.path);
        if (switched) {
            ASSERT_EQ(seteuid(0), 0);
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(editorText(), text);
        EXPECT_EQ(form->UTF8->text(), "ANSI");
        EXPECT_EQ(form->windowTitle(), caption);
    }

    // A failed drop appends no second suffix either.
    drop({q(folder.path())});
    EXPECT_EQ(form->windowTitle(), caption);
    form->SpeichernClick(form->Speichern);
    EXPECT_EQ(TempFolder::read(file.string() + " - - - -.test "), "x1252 \xC3\xA4\r\n");
    EXPECT_EQ(TempFolder::read(file), "1252 \xE4\r\n");
}

TEST_F(DocumentsTest, WithoutADocumentNothingIsSavedAndAFailedDropRedirectsNothing)
{
    const QString caption = form->windowTitle();
    form->SpeichernClick(form->Speichern);
    pressCtrlS();
    EXPECT_FALSE(tickShown());
    EXPECT_FALSE(form->SpeichernTimer->isActive());

    drop({q(folder.path())});
    EXPECT_EQ(messages, QStringList{"Datei nicht gefunden: " + q(folder.path())});
    EXPECT_EQ(form->windowTitle(), caption);

    const QString suffixOnly = QDir::current().filePath(" - - - -.test ");
    form->SpeichernClick(form->Speichern);
    form->close();
    EXPECT_FALSE(QFileInfo::exists(suffixOnly));
    EXPECT_EQ(folder.entryCount(), 0u);
}

// A failed save shows its message, shows no tick, and keeps text, change marks and target.
TEST_F(DocumentsTest, FailedSaveKeepsTheDocumentAndTheOldBytes)
{
    const fs::path file = openFile("schreibgeschuetzt.txt", "alt\r\n");
    form->SynEdit->editor().typeText("neu");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    form->SpeichernClick(form->Speichern);
    EXPECT_EQ(messages, QStringList{"Fehler beim Speichern der Datei: Die Datei „" + q(file) +
                                    "“ ist schreibgeschützt."});
    EXPECT_FALSE(tickShown());
    EXPECT_EQ(TempFolder::read(file), "alt\r\n");
    EXPECT_EQ(form->SynEdit->editor().document().changeMark(0), syn::ChangeMark::Modified);

    // The same document saves once the file may be written again.
    messages.clear();
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    pressCtrlS();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(TempFolder::read(file), "neualt\r\n");
    EXPECT_EQ(form->SynEdit->editor().document().changeMark(0), syn::ChangeMark::Saved);
    EXPECT_TRUE(tickShown());
}

TEST_F(DocumentsTest, SaveIntoAMissingFolderGivesTheCreateMessage)
{
    TempFolder other;
    const fs::path file = other.write("weg.txt", "a");
    form->FormDropFiles(form.get(), {q(file)});
    fs::remove_all(other.path());
    form->SpeichernClick(form->Speichern);
    EXPECT_EQ(messages,
              QStringList{"Fehler beim Speichern der Datei: Die Datei „" + q(file) +
                          "“ kann nicht geschrieben werden (Datei oder Ordner nicht vorhanden)."});
    EXPECT_FALSE(fs::exists(other.path()));
}

// Ctrl+S saves with any further modifier and leaves the key to the editor; other keys do not.
TEST_F(DocumentsTest, CtrlSSavesAndTheTickHidesTwoSecondsAfterTheFirstSave)
{
    const fs::path file = openFile("a.txt", "x");
    form->SynEdit->editor().typeText("1");
    QTest::keyClick(form->SynEdit, Qt::Key_S);
    EXPECT_EQ(TempFolder::read(file), "x");
    EXPECT_FALSE(tickShown());

    const std::string before = editorText();
    pressCtrlS(Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(TempFolder::read(file), savedBytes(before));
    EXPECT_TRUE(tickShown());
    EXPECT_TRUE(form->SpeichernTimer->isActive());

    // A second save while the tick shows does not restart its two seconds.
    QTest::qWait(600);
    form->SynEdit->editor().typeText("2");
    pressCtrlS();
    EXPECT_EQ(TempFolder::read(file), savedBytes(editorText()));
    EXPECT_LE(form->SpeichernTimer->remainingTime(), 1500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tickShown(); }, 3000));
    EXPECT_FALSE(form->SpeichernTimer->isActive());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DocumentsTest, TheTickCoversTheSavePictureAndTakesItsClicks)
{
    const fs::path file = openFile("a.txt", "x");
    form->SpeichernClick(form->Speichern);
    ASSERT_TRUE(tickShown());
    form->SynEdit->editor().typeText("1");
    // Clicks go through the window, which hands them to the topmost control at the point.
    const QPoint picture = form->Speichern->mapTo(form.get(), form->Speichern->rect().center());
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, picture);
    EXPECT_EQ(TempFolder::read(file), "x\r\n");

    form->SpeichernTimerTimer(form->SpeichernTimer);
    EXPECT_FALSE(tickShown());
    EXPECT_FALSE(form->SpeichernTimer->isActive());
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, picture);
    EXPECT_EQ(TempFolder::read(file), "1x\r\n");
    EXPECT_TRUE(tickShown());
}

TEST_F(DocumentsTest, DropSavesTheOpenDocumentThenOpensOnlyTheFirstFile)
{
    const fs::path old = openFile("alt.txt", "alt");
    form->SynEdit->editor().typeText("+");
    const fs::path first = folder.write("eins.html", "eins");
    const fs::path second = folder.write("zwei.txt", "zwei");
    const fs::path third = folder.write("drei.txt", "drei");

    drop({q(first), q(second), q(third)});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(TempFolder::read(old), "+alt\r\n");
    EXPECT_EQ(editorText(), "eins");
    EXPECT_EQ(form->windowTitle(), q(first));
    EXPECT_FALSE(tickShown());
    EXPECT_EQ(TempFolder::read(second), "zwei");

    // Only local files count, and only ever as a copy.
    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(q(second))});
    QDragEnterEvent move(QPoint(10, 10), Qt::MoveAction | Qt::CopyAction, &local, Qt::LeftButton,
                         Qt::ShiftModifier);
    QApplication::sendEvent(form.get(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QMimeData web;
    web.setUrls({QUrl("https://example.org/x.txt")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// A save that fails before a drop keeps the document: the dropped file is not opened.
TEST_F(DocumentsTest, DropAfterAFailedSaveOpensNothing)
{
    const fs::path old = openFile("alt.txt", "alt");
    form->SynEdit->editor().typeText("+");
    fs::permissions(old, fs::perms::owner_read);
    drop({q(folder.write("neu.txt", "neu"))});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Fehler beim Speichern der Datei: "));
    EXPECT_EQ(editorText(), "+alt");
    EXPECT_EQ(form->windowTitle(), q(old));
}

// A drop and a close that arrive while a save waits in its message box are handled after the
// save, in that order.
TEST_F(DocumentsTest, DropAndCloseDuringASaveMessageWaitForTheSave)
{
    const fs::path old = openFile("alt.txt", "alt");
    form->SynEdit->editor().typeText("+");
    fs::permissions(old, fs::perms::owner_read);
    const fs::path next = folder.write("neu.txt", "neu");
    std::string textDuringMessage;
    bool closedDuringMessage = true;
    bool arrived = false;
    onMessage = [&] {
        if (std::exchange(arrived, true))
            return;
        fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write);
        form->FormDropFiles(form.get(), {q(next)});
        closedDuringMessage = form->close();
        textDuringMessage = editorText();
    };
    form->SpeichernClick(form->Speichern);
    EXPECT_EQ(textDuringMessage, "+alt");
    EXPECT_FALSE(closedDuringMessage);
    EXPECT_EQ(editorText(), "+alt");
    EXPECT_TRUE(form->isVisible());

    form->SynEdit->editor().typeText("!");
    QApplication::processEvents();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(TempFolder::read(old), "+!alt\r\n");
    EXPECT_EQ(editorText(), "neu");
    EXPECT_EQ(form->windowTitle(), q(next));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(DocumentsTest, CloseSavesTheDocument)
{
    const fs::path file = openFile("a.txt", "a\nb\n");
    form->SynEdit->editor().typeText("x");
    EXPECT_TRUE(form->close());
    EXPECT_EQ(TempFolder::read(file), "xa\r\nb\r\n");
    EXPECT_TRUE(messages.isEmpty());
}

// A failed save on closing keeps the window open unless the user decides otherwise, also when
// the change marks say that everything was saved: the text may exist nowhere then.
TEST_F(DocumentsTest, FailedSaveOnCloseAlwaysAsksAndKeepsTheWindowOpenByDefault)
{
    TempFolder other;
    const fs::path file = other.write("a.txt", "a");
    form->FormDropFiles(form.get(), {q(file)});
    form->SynEdit->editor().typeText("x");
    pressCtrlS();
    ASSERT_EQ(TempFolder::read(file), "xa\r\n");
    ASSERT_FALSE(form->SynEdit->editor().document().changeMark(0) == syn::ChangeMark::Modified);
    fs::remove_all(other.path());
    const QString failure = "Fehler beim Speichern der Datei: Die Datei „" + q(file) +
                            "“ kann nicht geschrieben werden (Datei oder Ordner nicht vorhanden).";

    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(messages, QStringList{failure + "\n\nDie Änderungen sind noch nicht gespeichert. "
                                              "Trotzdem schließen und die Änderungen verwerfen?"});
    EXPECT_EQ(editorText(), "xa");

    // A write-protected file that was never edited here: asked as well. (The drop first saves
    // the open document, into its folder made again.)
    fs::create_directories(other.path());
    messages.clear();
    answer = 1;
    const fs::path locked = openFile("b.txt", "b");
    fs::permissions(locked, fs::perms::owner_read);
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Fehler beim Speichern der Datei: "))
        << messages[0].toStdString();

    closeAnswer = true;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(TempFolder::read(locked), "b");
}

// The folder the document came from is deleted and made again (or replaced): its saves go to
// the new folder only after a yes, and from then on without asking.
TEST_F(DocumentsTest, AFolderMadeAgainGetsTheTextOnlyAfterAYes)
{
    TempFolder other;
    fs::create_directory(other / "projekt");
    const fs::path file = other.write("projekt/a.txt", "alt\n");
    form->FormDropFiles(form.get(), {q(file)});
    form->SynEdit->editor().typeText("x");
    fs::remove_all(other / "projekt");
    fs::create_directory(other / "projekt");
    const QString replaced = "Der Ordner, aus dem die Datei geöffnet wurde, ist gelöscht oder "
                             "ersetzt worden; unter ihrem Pfad steht jetzt ein anderer Ordner: " +
                             q(file);

    pressCtrlS();
    EXPECT_EQ(questions, QStringList{replaced + "\n\nDen Text dieses Fensters in diesen Ordner "
                                                "speichern? Eine Datei dieses Namens dort wird "
                                                "dabei ersetzt."});
    EXPECT_EQ(questionAnswers.last(), QStringList({"Nicht speichern", "Dort speichern"}));
    EXPECT_TRUE(fs::is_empty(other / "projekt"));
    questions.clear();
    EXPECT_FALSE(form->close());
    EXPECT_EQ(questions, QStringList{replaced + "\n\nDen Text dieses Fensters in diesen Ordner "
                                                "speichern und schließen? Beim Schließen ohne "
                                                "Speichern geht der Text dieses Fensters "
                                                "verloren."});
    EXPECT_TRUE(fs::is_empty(other / "projekt"));

    answer = 1;
    pressCtrlS();
    EXPECT_EQ(TempFolder::read(file), "xalt\r\n");
    answer = 0;
    questions.clear();
    form->SynEdit->editor().typeText("y");
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
    EXPECT_EQ(TempFolder::read(file), "xyalt\r\n");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Text typed with no document open has no file to go to: closing asks first, keeping the window
// open by default, and so does a drop that would replace it. Untouched, the window just closes.
TEST_F(DocumentsTest, TypedTextWithoutADocumentIsNotDiscardedWithoutAYes)
{
    const QString noFile =
        "Es ist keine Datei geöffnet, in die der Text gespeichert werden könnte.";
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(questions.isEmpty());

    // Also after a failed open.
    form->show();
    form->FormDropFiles(form.get(), {q(folder.path() / "fehlt.txt")});
    messages.clear();
    form->SynEdit->editor().typeText("Notiz");
    const std::string typed = editorText();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(messages, QStringList{noFile + "\n\nDie Änderungen sind noch nicht gespeichert. "
                                             "Trotzdem schließen und die Änderungen verwerfen?"});
    EXPECT_EQ(editorText(), typed);

    const fs::path next = folder.write("neu.txt", "neu");
    drop({q(next)});
    EXPECT_EQ(questions, QStringList{noFile + "\n\nDie Änderungen sind noch nicht gespeichert. "
                                              "Trotzdem die neue Datei öffnen und die Änderungen "
                                              "verwerfen?"});
    EXPECT_EQ(editorText(), typed);
    answer = 1;
    drop({q(next)});
    EXPECT_EQ(editorText(), "neu");

    form->FormDropFiles(form.get(), {q(folder.path() / "fehlt.txt")});
    closeAnswer = true;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(folder.entryCount(), 1u);
}

// Another program's write since the open or the last save here is not overwritten without a
// yes, whichever save would do it; the default answer keeps both versions (and the window).
TEST_F(DocumentsTest, AnotherProgramsWriteIsOverwrittenOnlyAfterAYes)
{
    const QString elsewhere = "Ein anderes Programm oder Fenster hat die Datei geändert, seit "
                              "sie hier geöffnet oder zuletzt gespeichert wurde: ";
    const fs::path file = openFile("log.txt", "eins\n");
    const auto append = [&](const char *line) { std::ofstream(file, std::ios::app) << line; };

    // Unchanged: saved without a question.
    pressCtrlS();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(TempFolder::read(file), "eins\r\n");

    // Ctrl+S, the save picture and a drop: no, then yes.
    append("zwei\n");
    form->SynEdit->editor().typeText("x");
    form->SpeichernTimerTimer(form->SpeichernTimer);
    pressCtrlS();
    form->SpeichernClick(form->Speichern);
    drop({q(folder.write("anders.txt", "anders"))});
    ASSERT_EQ(questions.size(), 3);
    EXPECT_EQ(questions[0], elsewhere + q(file) +
                                "\n\nMit dem Text dieses Fensters überschreiben? Die Änderungen "
                                "des anderen Programms oder Fensters gehen dabei verloren.");
    EXPECT_EQ(questionAnswers[0], QStringList({"Nicht speichern", "Überschreiben"}));
    EXPECT_EQ(TempFolder::read(file), "eins\r\nzwei\n");
    EXPECT_FALSE(tickShown());
    EXPECT_EQ(editorText(), "xeins");
    answer = 1;
    pressCtrlS();
    EXPECT_EQ(TempFolder::read(file), "xeins\r\n");
    EXPECT_TRUE(tickShown());

    // Closing: keep the window open, close without saving, or overwrite and close.
    const QString closing = elsewhere + q(file) +
                            "\n\nMit dem Text dieses Fensters überschreiben und schließen? Beim "
                            "Schließen ohne Speichern bleibt die Datei so, wie das andere Programm "
                            "oder Fenster sie geändert hat, und der Text dieses Fensters geht "
                            "verloren.";
    const QStringList closingAnswers{"Offen lassen", "Überschreiben und schließen",
                                     "Ohne Speichern schließen"};
    const struct
    {
        int answer;
        bool closes;
        std::string bytes;
    } cases[] = {
        {0, false, "xeins\r\ndrei\n"}, {2, true, "xeins\r\ndrei\n"}, {1, true, "xeins\r\n"}};
    append("drei\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        questions.clear();
        form->show();
        answer = c.answer;
        EXPECT_EQ(form->close(), c.closes);
        EXPECT_EQ(questions, QStringList{closing});
        EXPECT_EQ(questionAnswers.last(), closingAnswers);
        EXPECT_EQ(TempFolder::read(file), c.bytes);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A second window (another Lumevara) that saved the same file is noticed as well, and a file of
// the redirected name that appeared since the open too.
TEST_F(DocumentsTest, APeersSaveIsNotOverwrittenSilently)
{
    for (const char *name : {"geteilt.txt", "geteilt.png"}) {
        SCOPED_TRACE(name);
        questions.clear();
        const fs::path file = openFile(name, "alt\n");
        TForm1 peer;
        peer.FormDropFiles(&peer, {q(file)});
        peer.SynEdit->editor().typeText("Peer ");
        peer.SpeichernClick(peer.Speichern);
        ASSERT_TRUE(questions.isEmpty());

        form->SynEdit->editor().typeText("Hier ");
        pressCtrlS();
        EXPECT_EQ(questions.size(), 1);
        const fs::path target =
            std::string(name).ends_with(".png") ? fs::path(file.string() + " - - - -.test ") : file;
        EXPECT_EQ(TempFolder::read(target), "Peer alt\r\n");
        answer = 1;
        pressCtrlS();
        EXPECT_EQ(TempFolder::read(target), "Hier alt\r\n");
        answer = 0;
    }
}

// Reopened, a file of an unlisted type finds the work an earlier session saved at its redirected
// name: no save replaces that file without a yes, neither Ctrl+S nor closing, and the default
// answers keep it (and the window). Once this window has written the file, it saves as usual.
TEST_F(DocumentsTest, EarlierWorkAtTheRedirectedNameIsReplacedOnlyAfterAYes)
{
    const fs::path image = folder.write("foto2.png", "bild\n");
    const fs::path redirected = image.string() + " - - - -.test ";
    const QString notOurs = "Unter diesem Namen gibt es schon eine Datei, die nicht in diesem "
                            "Fenster geöffnet oder gespeichert wurde (etwa die Arbeit einer "
                            "früheren Sitzung): " +
                            q(redirected);
    const QString closing = notOurs + "\n\nMit dem Text dieses Fensters überschreiben und "
                                      "schließen? Beim Schließen ohne Speichern bleibt die Datei, "
                                      "wie sie ist, und der Text dieses Fensters geht verloren.";
    const struct
    {
        int answer;
        bool closes;
        std::string bytes;
    } cases[] = {{0, false, "bearbeitet\r\n"}, {2, true, "bearbeitet\r\n"}, {1, true, "bild\r\n"}};
    // Opens the image again (the drop's save of the open document may overwrite), with the
    // earlier work at the redirected name.
    const auto reopen = [&] {
        answer = 1;
        form->show();
        form->FormDropFiles(form.get(), {q(image)});
        ASSERT_EQ(form->windowTitle(), q(redirected));
        folder.write(redirected.filename().string(), "bearbeitet\r\n");
        questions.clear();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        reopen();
        answer = c.answer;
        EXPECT_EQ(form->close(), c.closes);
        EXPECT_EQ(questions, QStringList{closing});
        EXPECT_EQ(questionAnswers.last(),
                  QStringList(
                      {"Offen lassen", "Überschreiben und schließen", "Ohne Speichern schließen"}));
        EXPECT_EQ(TempFolder::read(redirected), c.bytes);
    }

    // Ctrl+S: no, then yes; after that this window's own saves ask nothing.
    reopen();
    answer = 0;
    form->SynEdit->editor().typeText("neu ");
    pressCtrlS();
    EXPECT_EQ(questions, QStringList{notOurs + "\n\nMit dem Text dieses Fensters überschreiben? "
                                               "Der bisherige Inhalt der Datei geht dabei "
                                               "verloren."});
    EXPECT_EQ(questionAnswers.last(), QStringList({"Nicht speichern", "Überschreiben"}));
    EXPECT_EQ(TempFolder::read(redirected), "bearbeitet\r\n");
    answer = 1;
    pressCtrlS();
    EXPECT_EQ(TempFolder::read(redirected), "neu bild\r\n");
    answer = 0;
    questions.clear();
    form->SynEdit->editor().typeText("x");
    pressCtrlS();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
    EXPECT_EQ(TempFolder::read(redirected), "neu xbild\r\n");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A dropped name that is not valid UTF-8 (Latin-1 on a UTF-8 system) opens that very file and
// saves back to it, never to the file whose name is the name's decoded look-alike.
TEST_F(DocumentsTest, DroppedNonUtf8NamesKeepTheirBytes)
{
    const std::string latin = "Gr\xFC\xDF"
                              "e";
    const std::string mangled = "Gr\xEF\xBF\xBD\xEF\xBF\xBD"
                                "e";
    const QString shown = QString::fromUtf8(folder.path().string() + "/" + mangled);
    const fs::path other = folder.write(mangled + ".txt", "andere");
    const fs::path file = folder.write(latin + ".txt", "lateinisch");
    const fs::path picture = folder.write(latin + ".png", "bild");
    const auto dropUrl = [&](const fs::path &path) {
        dropUrls({QUrl::fromEncoded(
            "file://" + QByteArray::fromStdString(path.string()).toPercentEncoding("/"))});
    };

    dropUrl(file);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(editorText(), "lateinisch");
    EXPECT_EQ(form->windowHandle()->title(), shown + ".txt");
    form->SynEdit->editor().typeText("x");

    // Saved before the next file opens, redirected beside an unlisted type.
    dropUrl(picture);
    EXPECT_EQ(TempFolder::read(file), "xlateinisch\r\n");
    EXPECT_EQ(form->windowHandle()->title(), shown + ".png - - - -.test ");
    form->SynEdit->editor().typeText("y");
    dropUrl(folder.path() / (latin + ".fehlt"));
    EXPECT_EQ(messages, QStringList{"Datei nicht gefunden: " + shown + ".fehlt"});
    EXPECT_TRUE(form->close());
    EXPECT_EQ(TempFolder::read(picture.string() + " - - - -.test "), "ybild\r\n");
    EXPECT_EQ(TempFolder::read(picture), "bild");
    EXPECT_EQ(TempFolder::read(other), "andere");
    EXPECT_EQ(folder.entryCount(), 4u);
}

TEST_F(DocumentsTest, DroppedUrlsOpenOnlyThisMachinesFiles)
{
    // A browser sends a dragged link "foto.jpg%00.txt" as it stands: the system would open
    // foto.jpg, saved later as the text it is not. "localhost" and this machine's name are here.
    const QByteArray dir = QByteArray::fromStdString(folder.path().string()).toPercentEncoding("/");
    const QString host = QSysInfo::machineHostName();
    const fs::path picture = folder.write("foto.jpg", "\x89PNG\r\n\x1A\n");
    const fs::path local = folder.write("hier.txt", "hier");
    const struct
    {
        QByteArray url;
        QString message; // empty where the file opens
    } cases[] = {
        {"file://localhost" + dir + "/hier.txt", {}},
        {"file://" + host.toUtf8() + dir + "/hier.txt", {}},
        {"file://LOCALHOST" + dir + "/hier.txt", {}},
        {"file://" + dir + "/foto.jpg%00.txt",
         "Datei nicht gefunden: " + q(picture) + QChar::ReplacementCharacter + ".txt"},
        {"file://anderer-rechner" + dir + "/hier.txt",
         "Datei nicht gefunden: //anderer-rechner" + q(local)},
    };
    const fs::path file = openFile("vorher.txt", "vorher");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        messages.clear();
        form->FormDropFiles(form.get(), {q(file)});
        dropUrls({QUrl::fromEncoded(c.url)});
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            EXPECT_EQ(form->windowTitle(), q(local));
            EXPECT_EQ(editorText(), "hier");
        } else {
            EXPECT_EQ(messages, QStringList{c.message});
            EXPECT_EQ(form->windowTitle(), q(file));
            EXPECT_EQ(editorText(), "vorher");
        }
    }
    EXPECT_TRUE(form->close());
    EXPECT_EQ(TempFolder::read(picture), "\x89PNG\r\n\x1A\n");
}

// The end of the desktop session saves as closing does; without a chance to ask it overwrites
// no other program's write, and with one it asks as closing does.
TEST_F(DocumentsTest, SessionEndSavesAsClosingDoes)
{
    const fs::path file = openFile("sitzung.txt", "alt\n");
    form->SynEdit->editor().typeText("1");
    EXPECT_TRUE(form->saveForSessionEnd(false));
    EXPECT_EQ(TempFolder::read(file), "1alt\r\n");

    std::ofstream(file, std::ios::app) << "fremd\n";
    form->SynEdit->editor().typeText("2");
    EXPECT_FALSE(form->saveForSessionEnd(false));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(form->saveForSessionEnd(true));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(TempFolder::read(file), "1alt\r\nfremd\n");
    answer = 1;
    EXPECT_TRUE(form->saveForSessionEnd(true));
    EXPECT_EQ(TempFolder::read(file), "12alt\r\n");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A question box: plain text, the first answer is the default and the Escape answer.
TEST(DocumentsMessageBox, QuestionDefaultsToItsFirstAnswer)
{
    QString text;
    QStringList buttons;
    whenModalBoxShows([&](QMessageBox *box) {
        text = box->text();
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->defaultButton()->text(), "Offen lassen");
        EXPECT_EQ(box->escapeButton(), box->defaultButton());
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(askQuestion("<b>a.txt</b>", {"Offen lassen", "Überschreiben", "Verwerfen"}), 0);
    EXPECT_EQ(text, "<b>a.txt</b>");
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Offen lassen", "Verwerfen", "Überschreiben"}));
}

TEST(DocumentsMessageBox, CloseQuestionKeepsTheWindowOpenByDefault)
{
    QString text;
    whenModalBoxShows([&](QMessageBox *box) {
        text = box->text();
        EXPECT_EQ(box->windowTitle(), "Lumevara");
        EXPECT_EQ(box->defaultButton()->text(), "Offen lassen");
        EXPECT_EQ(box->escapeButton(), box->defaultButton());
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(askCloseAndDiscard("Fehler beim Speichern der Datei: x"));
    EXPECT_TRUE(text.startsWith("Fehler beim Speichern der Datei: x\n\n"));
}

} // namespace

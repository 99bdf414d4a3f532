// Opening, saving, dropping and closing documents in the main window, on real files.
#include "../document/TempFolder.h"
#include "MainWindowFixture.h"
#include "ShowMessage.h"
#include "TSynEdit.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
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

class DocumentsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        setMessageBoxHook([this](const QString &text) {
            messages << text;
            if (onMessage)
                onMessage();
            return closeAnswer;
        });
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        form.reset();
        setMessageBoxHook({});
    }

    std::string editorText() const { return form->SynEdit->editor().document().text(); }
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
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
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
    QStringList messages;
    bool closeAnswer = false;
    std::function<void()> onMessage;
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
             "“ kann nicht geöffnet werden (Permission denied).",
         true},
        // Exists and opens, but cannot be read from its start.
        {"/proc/self/mem",
         "Unerwarteter Fehler: Die Datei „/proc/self/mem“ kann nicht gelesen werden "
         "(Input/output error).",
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
                          "“ kann nicht geschrieben werden (No such file or directory)."});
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

// A failed save on closing: with unsaved changes the user decides, keeping the window open by
// default; with nothing to lose the window closes after the message.
TEST_F(DocumentsTest, FailedSaveOnCloseAsksOnlyWhenChangesWouldBeLost)
{
    const fs::path file = openFile("a.txt", "a");
    fs::permissions(file, fs::perms::owner_read);
    const QString failure =
        "Fehler beim Speichern der Datei: Die Datei „" + q(file) + "“ ist schreibgeschützt.";

    EXPECT_TRUE(form->close());
    EXPECT_EQ(messages, QStringList{failure});

    form->show();
    messages.clear();
    form->SynEdit->editor().typeText("x");
    closeAnswer = false;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(failure + "\n\n"));
    EXPECT_EQ(editorText(), "xa");

    closeAnswer = true;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(TempFolder::read(file), "a");
}

TEST(DocumentsMessageBox, CloseQuestionKeepsTheWindowOpenByDefault)
{
    QString text;
    std::function<void()> answer = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(10, answer);
            return;
        }
        text = box->text();
        EXPECT_EQ(box->windowTitle(), "Lumevara");
        EXPECT_EQ(box->defaultButton()->text(), "Offen lassen");
        EXPECT_EQ(box->escapeButton(), box->defaultButton());
        QTest::keyClick(box, Qt::Key_Escape);
    };
    QTimer::singleShot(0, answer);
    EXPECT_FALSE(askCloseAndDiscard("Fehler beim Speichern der Datei: x"));
    EXPECT_TRUE(text.startsWith("Fehler beim Speichern der Datei: x\n\n"));
}

} // namespace

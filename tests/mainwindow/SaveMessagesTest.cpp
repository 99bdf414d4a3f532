// What the window says about the saver's files: failures in German first, and the backup that a
// killed in-place save left behind.
#include "MainWindowFixture.h"
#include "SaveFiles.h"
#include "ShowMessage.h"
#include "TSynEdit.h"
#include "TempFolder.h"

#include <unistd.h>

namespace {

QString q(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

class SaveMessagesTest : public RecordedBoxesTest
{
protected:
    TempFolder folder;
};

// The user nobody opens a picture in a folder only root may write to: its save goes to a new
// file beside it, which cannot be made there.
TEST_F(SaveMessagesTest, SaveIntoAReadOnlyFolderSaysSoInGerman)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as the user nobody";
    fs::permissions(folder.path(), fs::perms(0755));
    const fs::path file = folder.write("Bild.png", "alt");
    fs::permissions(file, fs::perms(0644));
    ASSERT_EQ(seteuid(65534), 0);
    form->FormDropFiles(form.get(), {q(file)});
    form->SynEdit->editor().typeText("neu");
    form->SpeichernClick(form->Speichern);
    ASSERT_EQ(seteuid(0), 0);
    EXPECT_EQ(messages, QStringList{"Fehler beim Speichern der Datei: Die Datei „" + q(file) +
                                    " - - - -.test “ kann nicht geschrieben werden (Keine "
                                    "Berechtigung)."});
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST_F(SaveMessagesTest, OpenNamesTheBackupOfAnInterruptedSave)
{
    const fs::path file = folder.write("a.txt", "halb neu, halb alt\r\n");
    const fs::path backup =
        folder.write(".lumevara-" + document::sideFileKey(file) + "-0000beef.bak", "alt\r\n");
    form->FormDropFiles(form.get(), {q(file)});
    EXPECT_EQ(form->SynEdit->editor().document().text(), "halb neu, halb alt");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Ein früheres Speichern der Datei „" + q(file) +
                                       "“ wurde abgebrochen"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("\n" + q(backup) + "\n")) << messages[0].toStdString();
    EXPECT_EQ(form->windowTitle(), q(file));
}

} // namespace

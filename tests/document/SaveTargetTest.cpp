// Saves through a target resolved when the file was opened: they write into the folder found
// then, whatever links and folder names on the way do meanwhile.
#include "SaveTarget.h"
#include "TempFolder.h"
#include "TextSaver.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

const std::string suffix = " - - - -.test ";

// The file and its redirected name are saved where they were found, after each change below.
TEST(SaveTarget, SavesGoWhereTheOpenFoundTheFile)
{
    const struct
    {
        const char *name;
        std::function<void(const fs::path &root)> change;
        const char *folderNow; // where the found folder is after the change
    } cases[] = {
        {"the link is re-pointed",
         [](const fs::path &root) {
             fs::remove(root / "link");
             fs::create_symlink("b", root / "link");
         },
         "a"},
        {"the folder is renamed and another takes its name",
         [](const fs::path &root) {
             fs::rename(root / "a", root / "a2");
             fs::create_directory(root / "a");
         },
         "a2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        fs::create_directory(root / "a");
        fs::create_directory(root / "b");
        root.write("a/x.txt", "alt\r\n");
        fs::create_symlink("a", root / "link");
        const fs::path path = root / "link" / "x.txt";
        const document::SaveTarget file(path);
        const document::SaveTarget redirected(file, path.string() + suffix);
        ASSERT_TRUE(file.valid() && redirected.valid());
        EXPECT_EQ(file.resolved(), root / "a" / "x.txt");

        c.change(root.path());
        document::saveTextFile(file, "neu");
        document::saveTextFile(redirected, "umgeleitet");
        const fs::path found = root / c.folderNow;
        EXPECT_EQ(TempFolder::read(found / "x.txt"), "neu\r\n");
        EXPECT_EQ(TempFolder::read(found / ("x.txt" + suffix)), "umgeleitet\r\n");
        EXPECT_TRUE(fs::is_empty(root / "b"));
        EXPECT_TRUE(fs::is_symlink(root / "link"));
    }
}

// A link put at the file's name after the open is not followed: the save is refused and the
// file the link points to keeps its bytes.
TEST(SaveTarget, ALinkThatAppearedAtTheNameIsRefused)
{
    TempFolder folder;
    const fs::path victim = folder.write("privat.txt", "geheim\n");
    const fs::path path = folder / "neu.txt";
    const document::SaveTarget target(path);
    fs::create_symlink(victim, path);
    EXPECT_EQ(document::saveDocument(target, "x").value_or(""),
              "Fehler beim Speichern der Datei: „" + path.string() +
                  "“ ist inzwischen eine symbolische Verknüpfung. Ihr wird nicht gefolgt: Der "
                  "Text wird nur dorthin gespeichert, wo die Datei geöffnet wurde.");
    EXPECT_EQ(TempFolder::read(victim), "geheim\n");
    EXPECT_TRUE(fs::is_symlink(path));
}

// A path that cannot be resolved fails every save through it with its reason.
TEST(SaveTarget, UnresolvablePathsFailTheirSaves)
{
    TempFolder folder;
    folder.write("datei.txt", "x");
    fs::create_symlink("schleife", folder / "schleife");
    const struct
    {
        fs::path path;
        std::string reason;
    } cases[] = {
        {folder / "fehlt" / "a.txt", "Datei oder Ordner nicht vorhanden"},
        {folder / "datei.txt" / "a.txt", "Ein Teil des Pfades ist kein Ordner"},
        {folder / "schleife" / "a.txt", "Zu viele Ebenen symbolischer Verknüpfungen"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const document::SaveTarget target(c.path);
        EXPECT_FALSE(target.valid());
        EXPECT_FALSE(target.refusedLink());
        EXPECT_EQ(document::saveDocument(target, "x").value_or(""),
                  "Fehler beim Speichern der Datei: Die Datei „" + c.path.string() +
                      "“ kann nicht geschrieben werden (" + c.reason + ").");
    }
    EXPECT_EQ(folder.names(), (std::set<std::string>{"datei.txt", "schleife"}));
}

} // namespace

// The command-line open, in a child run of this test program that gets a file as its first
// argument (the real program is driven by the end-to-end tests).
#include "ChildProcess.h"
#include "FileNames.h"
#include "ShowMessage.h"
#include "TSynEdit.h"
#include "TempFolder.h"
#include "unit1.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *childSwitch = "LUMEVARA_COMMAND_LINE_CHILD";

struct ChildRun
{
    int exitCode = -1;
    QString output;
};

// Runs one test of this program in a child whose first argument is `argument`, byte for byte.
ChildRun runChild(const char *test, const std::string &argument)
{
    const ProcessResult run = runProcess(
        {QCoreApplication::applicationFilePath().toStdString(),
         std::string("--gtest_filter=DocumentsCommandLineChild.") + test, argument},
        {std::string(childSwitch) + "=1", "QT_QPA_PLATFORM=offscreen", "LC_ALL=de_DE.UTF-8"});
    return {run.exitCode, QString::fromUtf8(run.output)};
}

// The child's side: the window is built with the file as the program's first argument.
class DocumentsCommandLineChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(childSwitch))
            GTEST_SKIP() << "runs only as the child of a command-line test";
        setMessageBoxHook([this](const QString &text) {
            messages << text;
            return false;
        });
        form = std::make_unique<TForm1>();
    }
    void TearDown() override
    {
        form.reset();
        setMessageBoxHook({});
    }

    // Qt is given no arguments but the program's name: the first one as the program kept it.
    QString argument() const { return commandLineFileName().value_or(QString()); }

    std::unique_ptr<TForm1> form;
    QStringList messages;
};

TEST_F(DocumentsCommandLineChild, Windows1252File)
{
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(form->SynEdit->editor().document().text(), "Gr\xC3\xBC\xC3\x9F"
                                                         "e");
    EXPECT_EQ(form->UTF8->text(), "ANSI");
    EXPECT_EQ(form->windowTitle(), argument() + " - - - -.test ");
}

TEST_F(DocumentsCommandLineChild, Folder)
{
    EXPECT_EQ(messages, QStringList{"Datei nicht gefunden: " + argument()});
    EXPECT_EQ(form->UTF8->text(), "UTF-8");
    EXPECT_EQ(form->windowTitle(), "Lumevara");
    EXPECT_EQ(form->SynEdit->lineCount(), 30);
}

// A Latin-1 name: the file of exactly those bytes is opened, shown with replacement marks, and
// saved on closing; the file whose name is the marks' UTF-8 is left alone.
TEST_F(DocumentsCommandLineChild, NonUtf8Name)
{
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(form->SynEdit->editor().document().text(), "lateinisch");
    EXPECT_EQ(form->windowTitle(), displayFileName(argument()));
    EXPECT_TRUE(form->windowTitle().endsWith("/Gr\uFFFD\uFFFDe.txt"));
    form->SynEdit->editor().typeText("x");
    EXPECT_TRUE(form->close());
}

TEST_F(DocumentsCommandLineChild, MissingNonUtf8Name)
{
    EXPECT_EQ(messages, QStringList{"Datei nicht gefunden: " + displayFileName(argument())});
    EXPECT_EQ(form->windowTitle(), "Lumevara");
    EXPECT_EQ(form->SynEdit->lineCount(), 30);
}

TEST(DocumentsCommandLine, NonUtf8NameOpensExactlyThatFile)
{
    TempFolder folder;
    const std::string latin = "Gr\xFC\xDF"
                              "e.txt";
    const fs::path other = folder.write("Gr\xEF\xBF\xBD\xEF\xBF\xBD"
                                        "e.txt",
                                        "andere");
    const ChildRun missing = runChild("MissingNonUtf8Name", (folder.path() / latin).string());
    EXPECT_EQ(missing.exitCode, 0) << missing.output.toStdString();
    EXPECT_TRUE(missing.output.contains("[  PASSED  ] 1 test")) << missing.output.toStdString();
    EXPECT_EQ(TempFolder::read(other), "andere");

    const fs::path file = folder.write(latin, "lateinisch");
    const ChildRun opened = runChild("NonUtf8Name", file.string());
    EXPECT_EQ(opened.exitCode, 0) << opened.output.toStdString();
    EXPECT_TRUE(opened.output.contains("[  PASSED  ] 1 test")) << opened.output.toStdString();
    EXPECT_EQ(TempFolder::read(file), "xlateinisch\r\n");
    EXPECT_EQ(TempFolder::read(other), "andere");
}

TEST(DocumentsCommandLine, FileIsOpenedWithItsEncodingShownAndAFolderIsRefused)
{
    TempFolder folder;
    const fs::path file = folder.write("Bild.png", "Gr\xFC\xDF"
                                                   "e");
    const ChildRun opened = runChild("Windows1252File", file.string());
    EXPECT_EQ(opened.exitCode, 0) << opened.output.toStdString();
    EXPECT_TRUE(opened.output.contains("[  PASSED  ] 1 test")) << opened.output.toStdString();

    const ChildRun refused = runChild("Folder", folder.path().string());
    EXPECT_EQ(refused.exitCode, 0) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains("[  PASSED  ] 1 test")) << refused.output.toStdString();
}

} // namespace

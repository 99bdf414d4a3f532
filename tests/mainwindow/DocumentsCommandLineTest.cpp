// The command-line open, in a child run of this test program that gets a file as its first
// argument (the real program is driven by the end-to-end tests).
#include "../document/TempFolder.h"
#include "ShowMessage.h"
#include "TSynEdit.h"
#include "unit1.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr const char *childSwitch = "LUMEVARA_COMMAND_LINE_CHILD";

QString q(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

struct ChildRun
{
    int exitCode = -1;
    QString output;
};

// Runs one test of this program in a child whose first argument is `argument`.
ChildRun runChild(const char *test, const QString &argument)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(childSwitch, "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LC_ALL", "de_DE.UTF-8");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DocumentsCommandLineChild.") + test, argument});
    child.waitForFinished(60000);
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromUtf8(child.readAll())};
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

    QString argument() const { return QCoreApplication::arguments().value(1); }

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

TEST(DocumentsCommandLine, FileIsOpenedWithItsEncodingShownAndAFolderIsRefused)
{
    TempFolder folder;
    const fs::path file = folder.write("Bild.png", "Gr\xFC\xDF"
                                                   "e");
    const ChildRun opened = runChild("Windows1252File", q(file));
    EXPECT_EQ(opened.exitCode, 0) << opened.output.toStdString();
    EXPECT_TRUE(opened.output.contains("[  PASSED  ] 1 test")) << opened.output.toStdString();

    const ChildRun refused = runChild("Folder", q(folder.path()));
    EXPECT_EQ(refused.exitCode, 0) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains("[  PASSED  ] 1 test")) << refused.output.toStdString();
}

} // namespace

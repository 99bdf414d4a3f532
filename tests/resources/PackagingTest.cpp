// The Windows resource script compiles with the mingw-w64 resource compiler, and the install
// rules put the desktop file, the hicolor icons and the font's licence in place.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString resourcesDir()
{
    return QStringLiteral(LUMEVARA_RESOURCES_DIR);
}

TEST(Packaging, WindowsResourceScriptCompiles)
{
    const QString windres = QStandardPaths::findExecutable("x86_64-w64-mingw32-windres");
    if (windres.isEmpty())
        GTEST_SKIP() << "x86_64-w64-mingw32-windres is not installed";
    QTemporaryDir out;
    QProcess process;
    process.setWorkingDirectory(resourcesDir());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(windres, {"-i", "lumevara.rc", "-O", "coff", "-o", out.filePath("res.o")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    EXPECT_GT(QFile(out.filePath("res.o")).size(), 1000);
}

TEST(Packaging, InstallPutsDesktopFileAndIcons)
{
    QTemporaryDir prefix;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(LUMEVARA_CMAKE_COMMAND),
                  {"--install", QStringLiteral(LUMEVARA_BINARY_DIR), "--prefix", prefix.path()});
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();

    const QString desktop = prefix.filePath("share/applications/lumevara.desktop");
    ASSERT_TRUE(QFile::exists(desktop));
    QFile file(desktop);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("\nExec=lumevara %f\n"));
    EXPECT_TRUE(text.contains("\nName[de]=Lumevara\n"));
    EXPECT_TRUE(text.contains("\nComment[de]="));
    EXPECT_TRUE(text.contains("text/plain;"));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString icon =
            prefix.filePath(QString("share/icons/hicolor/%1x%1/apps/lumevara.png").arg(size));
        EXPECT_TRUE(QFile::exists(icon)) << icon.toStdString();
    }
    EXPECT_TRUE(QFile::exists(prefix.filePath("bin/lumevara")));
    // The font built into the program goes along with its licence.
    QFile licence(prefix.filePath("share/doc/lumevara/RobotoMono-OFL.txt"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_TRUE(licence.readAll().contains("SIL OPEN FONT LICENSE Version 1.1"));
}

} // namespace

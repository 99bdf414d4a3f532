// The desktop file offers the program for exactly the file types whose saves go back to the
// opened file: every type it names has an extension on the list of known text types, and every
// extension on that list is covered, as the system's MIME database (shared-mime-info) sees it.
#include "FileTypes.h"

#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QStringList offeredTypes()
{
    QFile file(QStringLiteral(LUMEVARA_RESOURCES_DIR "/lumevara.desktop"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith("MimeType="))
            return line.mid(9).split(';', Qt::SkipEmptyParts);
    }
    return {};
}

QSet<QString> knownExtensions()
{
    QSet<QString> known;
    for (std::string_view extension : document::knownTextExtensions())
        known.insert(QString::fromUtf8(extension.data(), qsizetype(extension.size())));
    return known;
}

TEST(DesktopFile, OffersExactlyTheTypesOfTheKnownTextExtensions)
{
    const QMimeDatabase db;
    const QStringList offered = offeredTypes();
    ASSERT_FALSE(offered.isEmpty());
    const QSet<QString> known = knownExtensions();
    ASSERT_EQ(known.size(), 29);

    QSet<QString> offeredNames;
    for (const QString &name : offered) {
        SCOPED_TRACE(name.toStdString());
        const QMimeType type = db.mimeTypeForName(name);
        if (!type.isValid()) {
            ADD_FAILURE() << "unknown to the MIME database";
            continue;
        }
        offeredNames.insert(type.name());
        bool listed = false;
        for (const QString &suffix : type.suffixes())
            listed = listed || known.contains("." + suffix.toLower());
        EXPECT_TRUE(listed) << "none of " << type.suffixes().join(' ').toStdString()
                            << " is a known text extension: its saves are redirected";
    }

    for (const QString &extension : known) {
        SCOPED_TRACE(extension.toStdString());
        const QList<QMimeType> byName = db.mimeTypesForFileName("datei" + extension);
        if (byName.isEmpty()) {
            // Without a name pattern the file manager looks at the content: a text file is
            // text/plain (XML project files are application/xml, also offered).
            EXPECT_TRUE(offeredNames.contains("text/plain"));
            continue;
        }
        bool covered = false;
        for (const QMimeType &type : byName)
            covered = covered || offeredNames.contains(type.name());
        EXPECT_TRUE(covered) << "no offered type for " << byName.first().name().toStdString();
    }
}

} // namespace

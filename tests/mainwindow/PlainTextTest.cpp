// Texts from outside (paths, search texts, error texts) are shown as they are: a tag in them is
// text, never markup, in the window's labels and in its message boxes.
#include "ErrorReport.h"
#include "MainWindowFixture.h"
#include "ModalBox.h"
#include "ShowMessage.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <functional>

namespace {

// The text and text format of the label that shows the message of a box.
struct ShownMessage
{
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

ShownMessage shownMessage(const QMessageBox *box)
{
    const auto *label = box->findChild<QLabel *>("qt_msgbox_label");
    if (label == nullptr)
        return {};
    return {label->text(), label->textFormat()};
}

// Reads the message of the next modal box once it is shown and closes it with its escape button,
// or its only button.
void readNextBox(ShownMessage *seen)
{
    whenModalBoxShows([seen](QMessageBox *box) {
        *seen = shownMessage(box);
        QAbstractButton *close =
            box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
        close->click();
    });
}

TEST_F(MainWindowTest, PathsAndErrorTextsInMessageBoxesAreShownAsPlainText)
{
    const QString missing = QDir::tempPath() + "/<h1>x</h1>.txt";
    ShownMessage seen;
    readNextBox(&seen);
    EXPECT_FALSE(form->LoadFileToMemo(missing));
    EXPECT_EQ(seen.text, "Datei nicht gefunden: " + missing);
    EXPECT_EQ(seen.format, Qt::PlainText);

    seen = {};
    readNextBox(&seen);
    askCloseAndDiscard("Fehler beim Speichern der Datei: <b>a</b>");
    EXPECT_TRUE(seen.text.startsWith("Fehler beim Speichern der Datei: <b>a</b>\n\n"));
    EXPECT_EQ(seen.format, Qt::PlainText);

    const auto report = createErrorReportBox("Ungültige Zahl: <i>12</i>");
    EXPECT_TRUE(shownMessage(report.get()).text.startsWith("Ungültige Zahl: <i>12</i>."));
    EXPECT_EQ(shownMessage(report.get()).format, Qt::PlainText);
}

TEST_F(MainWindowTest, ReplaceReportShowsTagsAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(activate());
    form->MenuItem2->trigger();
    form->SynEdit->setLines({"<div>a</div>"});
    form->SuchenEdit->setText("<div>");
    form->ErsetzenEdit->setText("<p>");
    QTest::mouseClick(form->Los, Qt::LeftButton);
    settle();

    ClickLabel *report = form->GesuchtErsetzt;
    EXPECT_EQ(report->text(), "Gesucht: <div>\r\nErsetzt: <p>");
    EXPECT_EQ(report->textFormat(), Qt::PlainText);
    // The label sizes itself to what it draws: rendered as markup, the tags would take no room.
    EXPECT_GE(report->width(), report->fontMetrics().horizontalAdvance("Gesucht: <div>"));
    for (const QLabel *label : form->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

} // namespace

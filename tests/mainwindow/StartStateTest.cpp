// The main window right after construction: controls, editor text, markup, fonts and focus.
#include "MainWindowFixture.h"

#include "SynEditMarkup.h"
#include "TSynEdit.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTest>
#include <QTimer>

namespace {

const QStringList kInitialText = {
    "",
    "// Lumevara",
    "(",
    "  Benutzt Schriftart: RobotoMono-Regular.ttf oder consolas.ttf",
    "  Installieren falls nicht vorhanden.",
    ")",
    "'Lumevara'",
    "  ist ein TextEditor für z.B. html, php, css Code oder normale TextDatei.",
    "'Lumevara'",
    "  Ladet und speichert in UTF-8 Kodierung.",
    "  Dieses Zeichen: \uFFFD entsteht beim zweiten öffnen einer Datei die vorher in z.B. ANSI "
    "codiert war",
    "  und nach dem speichern von Lumevara in UTF-8 umgewandelt wurde.",
    "  Diese Zeichen sind meist Umlaute wie ä ü ö ß €  'Diese Zeichen sucht man man alle und "
    "ändert sie wieder...'",
    "'Öffnen von Dateien'",
    "  Einfach eine Datei hier rein ziehen oder in Windows zuweisen // Öffnen mit... Lumevara",
    "'Speichern'",
    "  // Sie bearbeiten hier schon eine Datei und ziehen eine neue Datei hier rein?",
    "     Dann wird automatisch gespeichert bevor die neue Datei geladen wird.",
    "  // Sie bearbeiten hier schon eine Datei und beenden Lumevara einfach?",
    "     Dann speichert Lumevara diese Datei automatisch.",
    "     Aber man kann natürlich auch oben auf die Diskette klicken.",
    "'(Markierung) (Suchen)'",
    "  Doppelklick mal auf das Wort -> 'Datei'",
    "   Klick Links oder rechts neben der Klammer -> ( Schön )",
    "'Rechte Maustaste'",
    "  Für mehr Funktionen.",
    "'Zeile - Spalte'",
    "  Eintragen und Enter drücken.",
    "",
    "<Viel Spaß mit 'Lumevara'> ",
};

TEST_F(MainWindowTest, StartsCollapsedWithEncodingLabelTickHiddenAndMemoHidden)
{
    EXPECT_EQ(form->objectName(), "Form1");
    EXPECT_EQ(form->windowTitle(), "Lumevara");
    EXPECT_EQ(form->Panel1->height(), 27);
    EXPECT_EQ(form->UTF8->text(), "UTF-8");
    EXPECT_FALSE(form->SpeichernOK->isVisibleTo(form.get()));
    EXPECT_EQ(form->SpeichernOK->geometry(), form->Speichern->geometry());
    EXPECT_EQ(form->SpeichernOK->geometry(), QRect(5, 5, 16, 16));
    EXPECT_FALSE(form->Memo1->isVisibleTo(form.get()));
    EXPECT_EQ(form->SynEdit->geometry(), QRect(0, 27, form->width(), form->height() - 27));
}

TEST_F(MainWindowTest, EditorShowsTheThirtyLinesOfTheInitialTextExactly)
{
    ASSERT_EQ(form->SynEdit->lineCount(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(form->SynEdit->lineText(i), kInitialText[i]) << "line " << i + 1;
    EXPECT_TRUE(form->SynEdit->lineText(0).isEmpty());
    EXPECT_EQ(form->SynEdit->lineText(10).count(QChar(0xFFFD)), 1);
    EXPECT_TRUE(form->SynEdit->lineText(29).endsWith("> "));
}

TEST_F(MainWindowTest, HighlightAllMarkupIsLastInTheEditorsManagerWithItsColours)
{
    TSynEditMarkupManager &manager = form->SynEdit->markupManager();
    ASSERT_GE(manager.count(), 1);
    auto *markup = dynamic_cast<TSynEditMarkupHighlightAll *>(manager.markup(manager.count() - 1));
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(markup->editor(), form->SynEdit);
    EXPECT_EQ(markup->markupInfo().background, QColor(0xFF, 0x8A, 0x8A));
    EXPECT_FALSE(markup->markupInfo().foreground.isValid());
    EXPECT_TRUE(markup->searchString().empty());
    int highlightAll = 0;
    for (int i = 0; i < manager.count(); ++i)
        highlightAll += dynamic_cast<TSynEditMarkupHighlightAll *>(manager.markup(i)) != nullptr;
    EXPECT_EQ(highlightAll, 1);
}

// The face a font is drawn with must be the bundled file itself, not a face of the same name
// or a substitute: its "head" table (with the file's checksum and dates) tells them apart.
void expectBundledFace(const QFont &font, const QString &file, const QString &style)
{
    QFile bundled(file);
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    const QRawFont drawn = QRawFont::fromFont(font);
    ASSERT_TRUE(drawn.isValid());
    const QRawFont expected(bundled.readAll(), drawn.pixelSize());
    ASSERT_TRUE(expected.isValid());
    EXPECT_EQ(QFontInfo(font).family(), "Roboto Mono");
    EXPECT_EQ(QFontInfo(font).styleName(), style);
    EXPECT_EQ(drawn.familyName(), "Roboto Mono");
    EXPECT_EQ(drawn.fontTable("head"), expected.fontTable("head"));

    // Its metrics: every character one advance wide, as wide and as high as the file says.
    const QFontMetricsF metrics(font);
    const QList<quint32> glyphs = expected.glyphIndexesForString("M");
    ASSERT_EQ(glyphs.size(), 1);
    const qreal advance = expected.advancesForGlyphIndexes(glyphs).value(0).x();
    EXPECT_GT(advance, 0);
    for (QChar c : QStringLiteral("Mil.W0ß"))
        EXPECT_NEAR(metrics.horizontalAdvance(c), advance, 0.5) << QString(c).toStdString();
    EXPECT_NEAR(metrics.ascent(), expected.ascent(), 1.0);
    EXPECT_NEAR(metrics.descent(), expected.descent(), 1.0);
}

TEST_F(MainWindowTest, FontsAreRobotoMonoWithAMonospaceSubstitute)
{
    EXPECT_EQ(form->SynEdit->font().family(), "Roboto Mono");
    EXPECT_EQ(form->SynEdit->font().pointSize(), 11);
    EXPECT_EQ(form->Memo1->font().family(), "Roboto Mono");
    EXPECT_EQ(form->Memo1->font().pointSize(), 11);
    EXPECT_EQ(form->font().family(), "Consolas");
    EXPECT_EQ(form->font().pixelSize(), 13);

    const struct
    {
        QWidget *widget;
        int pixels;
    } panelFonts[] = {{form->Label1, 13},         {form->Label2, 13}, {form->Zeilen, 13},
                      {form->UTF8, 13},           {form->Los, 27},    {form->Ui::Form1::x, 29},
                      {form->Gefunden, 13},       {form->Zeile, 13},  {form->Spalte, 13},
                      {form->GesuchtErsetzt, 13}, {form->Suchen, 13}, {form->SuchenEdit, 13},
                      {form->ErsetzenEdit, 13}};
    for (const auto &c : panelFonts) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        EXPECT_EQ(c.widget->font().family(), "Roboto Mono");
        EXPECT_EQ(c.widget->font().pixelSize(), c.pixels);
        EXPECT_TRUE(QFontInfo(c.widget->font()).fixedPitch());
        expectBundledFace(c.widget->font(), ":/fonts/RobotoMono-Regular.ttf", "Regular");
    }
    EXPECT_TRUE(QFontInfo(form->SynEdit->font()).fixedPitch());
    EXPECT_TRUE(QFontInfo(form->font()).fixedPitch());
    {
        SCOPED_TRACE("SynEdit");
        expectBundledFace(form->SynEdit->font(), ":/fonts/RobotoMono-Regular.ttf", "Regular");
        QFont bold = form->SynEdit->font();
        bold.setBold(true);
        expectBundledFace(bold, ":/fonts/RobotoMono-Bold.ttf", "Bold");
    }
}

// "Consolas" is not bundled: where the system lacks it, the window's font is the fixed-pitch
// substitute the system offers, as before, and not the bundled face.
TEST_F(MainWindowTest, ConsolasKeepsTheSystemsFixedPitchSubstitute)
{
    if (QFontDatabase::families().contains("Consolas", Qt::CaseInsensitive))
        GTEST_SKIP() << "Consolas is installed here";
    const QFontInfo window(form->font());
    EXPECT_TRUE(window.fixedPitch());
    EXPECT_NE(window.family(), "Roboto Mono");
    EXPECT_NE(window.family(), "Consolas");

    form->MenuItem4Click(form->MenuItem4);
    EXPECT_EQ(form->SynEdit->font().family(), "Consolas");
    const QFontInfo editor(form->SynEdit->font());
    EXPECT_EQ(editor.family(), window.family());
    EXPECT_TRUE(editor.fixedPitch());

    form->MenuItem3Click(form->MenuItem3);
    EXPECT_EQ(QFontInfo(form->SynEdit->font()).family(), "Roboto Mono");
}

TEST_F(MainWindowTest, TimersAreSetUpAndTheFocusTimerIsRunning)
{
    EXPECT_EQ(form->SpeichernTimer->objectName(), "SpeichernTimer");
    EXPECT_EQ(form->SpeichernTimer->interval(), 2000);
    EXPECT_FALSE(form->SpeichernTimer->isActive());
    EXPECT_EQ(form->TimerFocus->objectName(), "TimerFocus");
    EXPECT_EQ(form->TimerFocus->interval(), 500);
    EXPECT_TRUE(form->TimerFocus->isActive());
}

TEST_F(MainWindowTest, EditorTakesTheFocusOnceWhenTheTimerFires)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Until the timer fires, the first control of the tab order has the focus.
    if (form->TimerFocus->isActive()) {
        EXPECT_FALSE(form->SynEdit->hasFocus());
    }

    EXPECT_TRUE(QTest::qWaitFor([&] { return form->SynEdit->hasFocus(); }, 3000));
    EXPECT_FALSE(form->TimerFocus->isActive());

    // It does not fire again: focus moved elsewhere stays there.
    form->Suchen->setFocus();
    QTest::qWait(700);
    EXPECT_TRUE(form->Suchen->hasFocus());
}

} // namespace

// The main window's layout at 96 DPI: design geometry, anchors when the window widens, the bar's
// two heights with the editor following, clipping, colours, hints, cursors and the menu items.
#include "MainWindowFixture.h"

#include "TSynEdit.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace {

struct Placement
{
    const char *name;
    QRect design;
    bool autoSize;
};

// Left, top, width, height of the bar's controls as designed. Self-sizing labels keep their
// top-left corner and take the size of their text.
const Placement kPlacements[] = {
    {"Label1", {50, 4, 40, 18}, true},        {"Label2", {170, 4, 48, 18}, true},
    {"Zeilen", {300, 4, 112, 18}, true},      {"Zeile", {100, 4, 60, 18}, false},
    {"Spalte", {230, 4, 60, 18}, false},      {"Speichern", {5, 5, 16, 16}, false},
    {"Suchen", {505, 4, 453, 18}, false},     {"UTF8", {963, 4, 97, 18}, false},
    {"Gefunden", {430, 4, 66, 18}, false},    {"GesuchtErsetzt", {85, 85, 168, 18}, true},
    {"SuchenEdit", {85, 35, 873, 20}, false}, {"ErsetzenEdit", {85, 60, 873, 18}, false},
    {"Los", {20, 40, 48, 35}, true},          {"x", {1007, 35, 51, 43}, false},
};

QWidget *child(TForm1 &form, const char *name)
{
    return form.findChild<QWidget *>(name);
}

// The next control that Tab moves to.
QWidget *nextTabStop(QWidget *from)
{
    QWidget *w = from->nextInFocusChain();
    while (w != from && !((w->focusPolicy() & Qt::TabFocus) && w->isVisible()))
        w = w->nextInFocusChain();
    return w;
}

TEST_F(MainWindowTest, WindowAndBarControlsHaveTheirDesignedPlaces)
{
    EXPECT_EQ(form->size(), QSize(1066, 657));
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 1066, 27));
    EXPECT_EQ(form->Image1->geometry(), QRect(0, 0, 1066, 27));
    EXPECT_TRUE(form->Image1->hasScaledContents());
    for (const Placement &p : kPlacements) {
        SCOPED_TRACE(p.name);
        QWidget *w = child(*form, p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), form->Panel1);
        if (p.autoSize) {
            EXPECT_EQ(w->pos(), p.design.topLeft());
            EXPECT_EQ(w->size(), w->sizeHint());
        } else {
            EXPECT_EQ(w->geometry(), p.design);
        }
    }
}

TEST_F(MainWindowTest, ControlsOfTheBarAreStoredInOrderWithTheBackgroundPictureFirst)
{
    QStringList names;
    for (QObject *o : form->Panel1->children())
        if (o->isWidgetType())
            names << o->objectName();
    EXPECT_EQ(names, QStringList({"Image1", "Label1", "Label2", "Zeilen", "Zeile", "Spalte",
                                  "Speichern", "SpeichernOK", "Suchen", "UTF8", "Gefunden",
                                  "GesuchtErsetzt", "SuchenEdit", "ErsetzenEdit", "Los", "x"}));
    // Tab order of the edit boxes, then the editor.
    EXPECT_EQ(nextTabStop(form->Zeile), form->Spalte);
    EXPECT_EQ(nextTabStop(form->Spalte), form->Suchen);
    EXPECT_EQ(nextTabStop(form->Suchen), form->SuchenEdit);
    EXPECT_EQ(nextTabStop(form->SuchenEdit), form->ErsetzenEdit);
    EXPECT_EQ(nextTabStop(form->ErsetzenEdit), form->SynEdit);
}

TEST_F(MainWindowTest, WideningTheWindowStretchesSearchBoxesAndMovesRightAnchoredLabels)
{
    QMap<QString, QRect> before;
    for (const Placement &p : kPlacements)
        before[p.name] = child(*form, p.name)->geometry();

    form->resize(1066 + 200, 657 + 50);
    settle();

    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 1266, 27));
    EXPECT_EQ(form->Image1->geometry(), QRect(0, 0, 1266, 27));
    EXPECT_EQ(form->SynEdit->geometry(), QRect(0, 27, 1266, 707 - 27));
    for (const Placement &p : kPlacements) {
        SCOPED_TRACE(p.name);
        const QString name = p.name;
        QRect expected = before[name];
        if (name == "Suchen" || name == "SuchenEdit" || name == "ErsetzenEdit")
            expected.setWidth(expected.width() + 200);
        else if (name == "UTF8" || name == "x")
            expected.translate(200, 0);
        EXPECT_EQ(child(*form, p.name)->geometry(), expected);
    }
    // At the designed width the search boxes end 108 pixels before the right edge; UTF8 6 and
    // x 8 pixels.
    EXPECT_EQ(1266 - form->Suchen->geometry().right() - 1, 108);
    EXPECT_EQ(1266 - form->UTF8->geometry().right() - 1, 6);
    EXPECT_EQ(1266 - form->Ui::Form1::x->geometry().right() - 1, 8);

    form->resize(1066, 657);
    settle();
    for (const Placement &p : kPlacements)
        EXPECT_EQ(child(*form, p.name)->geometry(), before[p.name]) << p.name;
}

TEST_F(MainWindowTest, BarOpensTo130AndCollapsesTo27WithTheEditorFollowingAndContentsKept)
{
    QWidget *area[] = {form->SuchenEdit, form->ErsetzenEdit, form->Los, form->Ui::Form1::x,
                       form->GesuchtErsetzt};

    // Collapsed: the search-and-replace area is clipped, not hidden.
    for (QWidget *w : area) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(w->visibleRegion().isEmpty()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(form->Zeile->visibleRegion().isEmpty());

    form->SuchenEdit->setText("alt");
    form->ErsetzenEdit->setText("neu");
    form->Panel1->setFixedHeight(130);
    settle();
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 1066, 130));
    EXPECT_EQ(form->Image1->geometry(), QRect(0, 0, 1066, 130));
    EXPECT_EQ(form->SynEdit->geometry(), QRect(0, 130, 1066, 657 - 130));
    for (QWidget *w : area)
        EXPECT_FALSE(w->visibleRegion().isEmpty()) << w->objectName().toStdString();

    form->Panel1->setFixedHeight(27);
    settle();
    EXPECT_EQ(form->SynEdit->geometry(), QRect(0, 27, 1066, 657 - 27));
    form->Panel1->setFixedHeight(130);
    settle();
    EXPECT_EQ(form->SuchenEdit->text(), "alt");
    EXPECT_EQ(form->ErsetzenEdit->text(), "neu");
}

// The position texts are placeholders of the stored description: the editor's first status
// notification replaces them as soon as the window is shown.
TEST(MainWindowDescription, PositionPlaceholders)
{
    QWidget widget;
    Ui::Form1 design;
    design.setupUi(&widget);
    EXPECT_EQ(design.Zeile->text(), "100000");
    EXPECT_EQ(design.Spalte->text(), "Spalte");
    EXPECT_EQ(design.Zeilen->text(), "Zeilen: 100000");
}

TEST_F(MainWindowTest, ColoursHintsBordersAndCursorsAreAsDesigned)
{
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0x6F, 0x6F, 0x6F));
    EXPECT_TRUE(form->autoFillBackground());
    EXPECT_TRUE(form->acceptDrops());
    EXPECT_EQ(form->Panel1->palette().color(QPalette::Window), QColor(0xBE, 0xBE, 0xBE));
    EXPECT_TRUE(form->Panel1->autoFillBackground());

    const struct
    {
        QLineEdit *edit;
        QColor colour;
        const char *text;
        const char *hint;
    } edits[] = {{form->Zeile, QColor(0xF0, 0xF0, 0xF0), nullptr, ""},
                 {form->Spalte, QColor(0xF0, 0xF0, 0xF0), nullptr, ""},
                 {form->Suchen, QColor(0xF0, 0xF0, 0xF0), "", "Suchen"},
                 {form->SuchenEdit, QColor(0xDC, 0xDC, 0xDC), "", "Suchen"},
                 {form->ErsetzenEdit, QColor(0xDC, 0xDC, 0xDC), "", "Ersetzen"}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.edit->objectName().toStdString());
        EXPECT_FALSE(e.edit->hasFrame());
        EXPECT_EQ(e.edit->palette().color(QPalette::Base), e.colour);
        if (e.text) {
            EXPECT_EQ(e.edit->text(), e.text);
        }
        EXPECT_EQ(e.edit->placeholderText(), e.hint);
    }

    const struct
    {
        QLabel *label;
        const char *text;
        bool hand;
    } labels[] = {{form->Label1, "Zeile", false},
                  {form->Label2, "Spalte", false},
                  {form->Zeilen, nullptr, false},
                  {form->Gefunden, "0", true},
                  {form->GesuchtErsetzt, "Gesucht... Ersetzt...", false},
                  {form->Los, "Los", true},
                  {form->Ui::Form1::x, " x ", true}};
    for (const auto &l : labels) {
        SCOPED_TRACE(l.label->objectName().toStdString());
        if (l.text) {
            EXPECT_EQ(l.label->text(), l.text);
        }
        EXPECT_FALSE(l.label->autoFillBackground());
        EXPECT_EQ(l.label->cursor().shape(), l.hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    EXPECT_EQ(form->Speichern->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(form->UTF8->alignment() & Qt::AlignRight);
    EXPECT_TRUE(form->Gefunden->alignment() & Qt::AlignRight);

    EXPECT_EQ(form->Memo1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(MainWindowTest, PicturesAreLoadedIntoTheirControls)
{
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(768, 28));
    EXPECT_EQ(form->Speichern->pixmap().size(), QSize(16, 16));
    EXPECT_EQ(form->SpeichernOK->pixmap().size(), QSize(16, 16));
    EXPECT_TRUE(form->SpeichernOK->pixmap().hasAlphaChannel());

    // The stretched gradient: the bar's top row shows the top colour, its bottom row nearly white.
    const QImage bar = form->Panel1->grab().toImage();
    ASSERT_EQ(bar.height(), 27 * int(bar.devicePixelRatio()));
    const QColor top = bar.pixel(700, 0);
    EXPECT_NEAR(top.red(), 0x5D, 4);
    EXPECT_NEAR(top.green(), 0x5A, 4);
    EXPECT_NEAR(top.blue(), 0x58, 4);
    EXPECT_GT(QColor(bar.pixel(700, bar.height() - 1)).lightness(), 240);
}

TEST_F(MainWindowTest, ContextMenuHoldsItsTwentyItemsInOrder)
{
    const QStringList expected = {"Ausschneiden:Ausschneiden",
                                  "Kopieren:Kopieren",
                                  "Einfugen:Einfügen",
                                  "Separator1:",
                                  "MenuItem2:Suchen - Ersetzen",
                                  "Separator2:",
                                  "Text8:8",
                                  "Text9:9",
                                  "Text10:10",
                                  "Text11:11",
                                  "Text12:12",
                                  "Text15:15",
                                  "Text20:20",
                                  "Text25:25",
                                  "Text30:30",
                                  "Separator3:",
                                  "MenuItem3:Roboto Mono",
                                  "MenuItem4:Consolas",
                                  "Separator4:",
                                  "MenuItem1:Lumevara"};
    QStringList items;
    for (QAction *a : form->Popup->actions()) {
        items << a->objectName() + ":" + a->text();
        EXPECT_EQ(a->isSeparator(), a->objectName().startsWith("Separator"))
            << a->objectName().toStdString();
        EXPECT_TRUE(a->isEnabled());
        EXPECT_TRUE(a->shortcut().isEmpty());
        EXPECT_FALSE(a->isCheckable());
    }
    EXPECT_EQ(items, expected);
}

} // namespace

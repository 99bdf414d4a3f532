// TForm1: the keys other editors taught people for finding and going to a line. They lead to the
// boxes of the bar; Esc in a box leads back to the editor. The editor's key table has no row for
// these keys, and none of its rows is changed.
#include "unit1.h"

#include <QShortcut>

namespace {

// Typing then replaces what the box held.
void focusBox(QLineEdit *box)
{
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
}

} // namespace

void TForm1::connectKeyHandlers()
{
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, [this] { focusBox(Suchen); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this, [this] { focusBox(Zeile); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this, [this] { focusBox(Zeile); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this, [this] {
        MenuItem2Click(MenuItem2);
        focusBox(SuchenEdit);
    });
    for (QLineEdit *box : {Zeile, Spalte, Suchen, SuchenEdit, ErsetzenEdit}) {
        new QShortcut(
            QKeySequence(Qt::Key_Escape), box,
            [this] { SynEdit->setFocus(Qt::ShortcutFocusReason); }, Qt::WidgetShortcut);
    }
}
